/*
 * Answers the tracker's requests, with Handle as the way in: it finds the handler by name, parses
 * the form, checks the game's secret and only then calls the handler. Handlers that concern a
 * player first check the id through Player. Each handler reads all its fields before its one write
 * to the store, so a bad field leaves nothing half stored. Problems travel as exceptions, which
 * Handle turns into a 400 for a RequestError and a 500 for other standard exceptions.
 */
#include "server/tracker_api.h"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "server/server_return_code.h"

namespace gmserver {

namespace {

using nlohmann::json;

constexpr size_t kMaxReceipt = 64 * 1024;
constexpr size_t kMaxKey = 256;
constexpr size_t kMaxListItems = 10000;

json Ok() {
    return json{{"ServerReturnCode", kSuccess}};
}

// With a dot, both sides need at least one digit: "4" and "4.99" pass, while "4.", ".99" and "-1"
// fail. "1.2.3" fails too, because the part after the first dot still contains one.
bool IsDecimalAmount(std::string_view text) {
    size_t dot = text.find('.');
    auto digits = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return dot == std::string_view::npos ? digits(text)
                                         : digits(text.substr(0, dot)) && digits(text.substr(dot + 1));
}

// The check has to come first, since reading a missing key from a const object is undefined in
// nlohmann::json. The result refers into the object, which must outlive it.
const json& Member(const json& object, const char* key, std::string_view field) {
    if (!object.contains(key)) RequestFields::Fail(field, fmt::format("has an entry without {}", key));
    return object[key];
}

// What one report may add to a total: far past any real play, and small enough that the totals of every
// report a store can hold stay exact in 64 bits.
constexpr int64_t kMaxCount = 1'000'000;
// A leap year of seconds, 31,622,400, is the longest duration one entry may report.
constexpr int64_t kMaxSeconds = 366LL * 24 * 3600;

int64_t IntegerMember(const json& object, const char* key, std::string_view field, int64_t min, int64_t max) {
    const json& value = Member(object, key, field);
    // The unsigned comparison must come before the signed reads: 18446744073709551615 would turn
    // into -1 as int64_t. The cast of max requires that it is not negative. Floating-point values
    // such as 1.0 are refused as well, because they are not stored as integers.
    if (!value.is_number_integer() || (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(max)) ||
        value.get<int64_t>() < min || value.get<int64_t>() > max) {
        RequestFields::Fail(
            field, fmt::format("has an entry whose {} is not a whole number from {} to {}", key, min, max));
    }
    return value.get<int64_t>();
}

std::string StringMember(const json& object, const char* key, std::string_view field, size_t maxLength) {
    const json& value = Member(object, key, field);
    // The length counts bytes, not characters, and a text of exactly maxLength passes. Reading by
    // reference avoids copying a text that is about to be refused.
    if (!value.is_string() || value.get_ref<const std::string&>().size() > maxLength) {
        RequestFields::Fail(
            field, fmt::format("has an entry whose {} is not a text of at most {} bytes", key, maxLength));
    }
    return value.get<std::string>();
}

}  // namespace

// The store is kept by reference, so it must outlive this object.
TrackerApi::TrackerApi(GmStore& store, Clock nowMs, Note note)
    : store_(store), nowMs_(std::move(nowMs)), note_(std::move(note)) {}

TrackerAnswer TrackerApi::Error(int httpStatus, int code, std::string_view message) {
    return TrackerAnswer{httpStatus, json{{"ServerReturnCode", code}, {"error", message}}};
}

TrackerApi::Handler TrackerApi::Find(std::string_view name) {
    // Names are compared exactly, including case. The array size has to grow with each added row,
    // or the table doesn't compile.
    static constexpr std::array<std::pair<std::string_view, Handler>, 10> kHandlers = {{
        {"initialize", &TrackerApi::Initialize},
        {"performance", &TrackerApi::Performance},
        {"updatePlayerProgress", &TrackerApi::UpdatePlayerProgress},
        {"payment", &TrackerApi::Payment},
        {"updatePlayerPushAttributes", &TrackerApi::UpdatePlayerPushAttributes},
        {"updatePlayerAbTestAttributes", &TrackerApi::UpdatePlayerAbTestAttributes},
        {"updatePlayerAdvertiserId", &TrackerApi::UpdatePlayerAdvertiserId},
        {"updateSession", &TrackerApi::UpdateSession},
        {"updateSessionData", &TrackerApi::UpdateSessionData},
        {"updateSessionDataSuccess", &TrackerApi::UpdateSessionDataSuccess},
    }};
    for (const auto& [path, handler] : kHandlers) {
        if (path == name) return handler;
    }
    return nullptr;
}

TrackerAnswer TrackerApi::Handle(std::string_view name, std::string_view body) {
    Handler handler = Find(name);
    // An unknown name or a malformed body is answered here, before the store is touched.
    if (!handler) return Error(404, kUnknownPath, "no such request");
    auto form = FormBody::Parse(body);
    if (!form) return Error(400, kMalformedRequest, "the body is not a well-formed URL-encoded form");
    RequestFields fields(*form);
    try {
        // The value is dropped; the call matters only for the checks Text makes on the field.
        fields.Text("clientApiVersion");
        int64_t gameId = fields.Integer("gameId");
        std::string secretKey = fields.Text("secretKey");
        std::optional<GameRecord> game = store_.FindGame(gameId);
        // An unknown game is checked against a hash nothing matches, so both cases take the same time.
        bool authorized = SecretMatches(secretKey, game ? game->secretHash : SecretHash{}) && game;
        // Both causes share one answer, so a caller can't learn from it which game ids exist. Past
        // this line the game is known to hold a value, which the handler call relies on.
        if (!authorized) return Error(401, kUnauthorized, "unknown game or wrong secret key");
        return (this->*handler)(*game, fields);
    } catch (const RequestError& error) {
        return Error(400, error.Code(), error.what());
    } catch (const std::exception& error) {
        // The details go only to the note; the client gets a fixed text that says nothing about
        // the storage error.
        note_(fmt::format("/{} failed: {}", name, error.what()));
        return Error(500, kTryAgainLater, "the server could not store the request; try again later");
    }
}

// Looking the player up together with the game id keeps one game's credentials from changing
// another game's players. It throws instead of returning a marker, so handlers can use the result
// directly.
int64_t TrackerApi::Player(const GameRecord& game, const RequestFields& fields) {
    int64_t playerId = fields.Integer("playerId", 1);
    if (!store_.HasPlayer(game.id, playerId)) {
        throw RequestError(kUnknownPlayer, "field playerId is not a player of this game");
    }
    return playerId;
}

TrackerAnswer TrackerApi::Initialize(const GameRecord& game, const RequestFields& fields) {
    DeviceReport device;
    device.platform = fields.Integer("platform");
    device.environment = fields.Integer("environment");
    device.deviceId = fields.NonEmptyText("deviceId", kMaxKey);
    device.userAge = fields.Integer("userAge");
    device.lang = fields.Text("lang");
    device.deviceModel = fields.Text("deviceModel");
    device.deviceOs = fields.Text("deviceOs");
    device.clientVersion = fields.Number("clientVersion");
    device.advertiserId = fields.OptionalText("advertiserId", kMaxKey);
    device.refSource = fields.Text("refSource");
    device.adjustId = fields.Text("adjustId");

    PlayerRecord player = store_.RegisterPlayer(game.id, device, game.config.abTest);
    json answer = Ok();
    answer["playerId"] = player.id;
    // An id of 0 means the player is in no test; both keys are then left out instead of being sent
    // as zeros.
    if (player.abTestId != 0) {
        answer["abTestId"] = player.abTestId;
        answer["abTestGroup"] = player.abTestGroup;
    }
    answer["gameSettings"] = ServedGameSettings(game.config);
    answer["serverTime"] = nowMs_();
    answer["settings"] = game.config.remoteSettings;
    // Without a configured value the key is absent, not null.
    if (game.config.qualitySetting) answer["qualitySetting"] = *game.config.qualitySetting;
    return {200, answer};
}

TrackerAnswer TrackerApi::Performance(const GameRecord& game, const RequestFields& fields) {
    // The values fill the report by position, so they must follow the order of its members. Braces
    // also fix the evaluation order, so the fields are read from left to right.
    PerformanceReport report{fields.Text("deviceModel"), fields.Text("deviceOs"),
                             fields.Integer("qualitySetting"), fields.Integer("initialFps"),
                             fields.Integer("finalFps")};
    store_.AddPerformance(game.id, report);
    return {200, Ok()};
}

TrackerAnswer TrackerApi::UpdatePlayerProgress(const GameRecord& game, const RequestFields& fields) {
    int64_t playerId = Player(game, fields);
    json progress = fields.Json("progress");
    if (!progress.is_array() || progress.size() > kMaxListItems) {
        RequestFields::Fail("progress", "is not a JSON array of progress records");
    }
    // The whole list is checked before anything is stored, so one bad entry at the end refuses the
    // complete batch.
    std::vector<ProgressRecord> records;
    for (const json& item : progress) {
        if (!item.is_object()) RequestFields::Fail("progress", "holds an entry that is not an object");
        ProgressRecord record;
        record.stepName = StringMember(item, "stepName", "progress", kMaxKey);
        record.stepCount = IntegerMember(item, "stepCount", "progress", 1, kMaxCount);
        record.stepDuration = IntegerMember(item, "stepDuration", "progress", 0, kMaxSeconds);
        record.status = IntegerMember(item, "status", "progress", 0, 1);
        // StringMember accepts an empty text, so the name needs its own test.
        if (record.stepName.empty() || record.status > 1) {
            RequestFields::Fail("progress",
                                "holds an entry without a step name or with a status other than 0 or 1");
        }
        records.push_back(std::move(record));
    }
    // Sent by clients that keep a batch until its answer arrives, so a resent batch is stored once.
    store_.AddProgress(playerId, records, fields.OptionalText("batchKey", kMaxKey));
    return {200, Ok()};
}

TrackerAnswer TrackerApi::Payment(const GameRecord& game, const RequestFields& fields) {
    int64_t playerId = Player(game, fields);
    PaymentReport payment;
    payment.isSubscription = fields.Flag("isSubscription");
    payment.receipt = fields.NonEmptyText("receipt", kMaxReceipt);
    // The price stays text, so an amount such as "4.99" is handed on as sent, without rounding to
    // a binary fraction.
    payment.price = fields.OptionalText("price");
    if (payment.price && !IsDecimalAmount(*payment.price))
        RequestFields::Fail("price", "is not a decimal amount");
    payment.currency = fields.OptionalText("currency", 16);
    payment.userInitiated = fields.Flag("userInitiated");
    json answer = Ok();
    answer["paymentId"] = store_.AddPayment(game.id, playerId, payment);
    return {200, answer};
}

TrackerAnswer TrackerApi::UpdatePlayerPushAttributes(const GameRecord& game, const RequestFields& fields) {
    int64_t playerId = Player(game, fields);
    store_.SetPushToken(playerId, fields.NonEmptyText("pushToken"));
    return {200, Ok()};
}

TrackerAnswer TrackerApi::UpdatePlayerAbTestAttributes(const GameRecord& game, const RequestFields& fields) {
    int64_t playerId = Player(game, fields);
    int64_t abTestId = fields.Integer("abTestId", 0, INT32_MAX);
    int64_t abTestGroup = fields.Integer("abTestGroup", 0, INT32_MAX);
    store_.SetAbCell(playerId, abTestId, abTestGroup);
    return {200, Ok()};
}

TrackerAnswer TrackerApi::UpdatePlayerAdvertiserId(const GameRecord& game, const RequestFields& fields) {
    int64_t playerId = Player(game, fields);
    store_.SetAdvertiserId(playerId, fields.NonEmptyText("advertiserId", kMaxKey));
    return {200, Ok()};
}

TrackerAnswer TrackerApi::UpdateSession(const GameRecord& game, const RequestFields& fields) {
    int64_t playerId = Player(game, fields);
    // The counters are filled by position and all come from the same kind of call, so swapping two
    // of them would still compile but credit the wrong total.
    SessionCounters counters{
        fields.Integer("duration", 0, kMaxSeconds), fields.Integer("rewardedWatched", 0, kMaxCount),
        fields.Integer("interstitialWatched", 0, kMaxCount), fields.Integer("bannerWatched", 0, kMaxCount)};
    store_.AddLegacySession(playerId, counters);
    return {200, Ok()};
}

TrackerAnswer TrackerApi::UpdateSessionData(const GameRecord& game, const RequestFields& fields) {
    int64_t playerId = Player(game, fields);
    json queue = fields.Json("sessionData");
    if (!queue.is_object()) RequestFields::Fail("sessionData", "is not a JSON object");
    std::vector<SessionEntry> entries;
    // A missing list counts as empty: the request still succeeds and acceptedKeys is an empty
    // array.
    if (queue.contains("impressionDataList")) {
        const json& list = queue["impressionDataList"];
        // The count is checked before the loop, so an oversized list is refused before its entries
        // are copied.
        if (!list.is_array() || list.size() > kMaxListItems) {
            RequestFields::Fail("sessionData", "has an impressionDataList that is not an array");
        }
        for (const json& item : list) {
            if (!item.is_object()) RequestFields::Fail("sessionData", "holds an entry that is not an object");
            SessionEntry entry;
            entry.key = StringMember(item, "k", "sessionData", kMaxKey);
            if (entry.key.empty()) RequestFields::Fail("sessionData", "holds an entry with an empty key");
            entry.duration = IntegerMember(item, "d", "sessionData", 0, kMaxSeconds);
            // The "i" member is optional, and an entry without it is handed on with an empty text.
            entry.impressionData = item.contains("i") ? StringMember(item, "i", "sessionData", SIZE_MAX) : "";
            entries.push_back(std::move(entry));
        }
    }
    store_.AddSessionEntries(game.id, playerId, entries);
    // The client drops every entry it sent once it gets 200 and confirms their keys; list them, so the
    // confirmation that follows can be matched.
    json accepted = json::array();
    // The keys are listed in the order received, one for each entry, so a key sent twice also
    // appears twice.
    for (const SessionEntry& entry : entries) accepted.push_back(entry.key);
    json answer = Ok();
    answer["acceptedKeys"] = accepted;
    return {200, answer};
}

TrackerAnswer TrackerApi::UpdateSessionDataSuccess(const GameRecord& game, const RequestFields& fields) {
    // The limit is 10000 * 257 = 2,570,000 bytes, room for the largest number of longest keys with
    // a comma each.
    std::string text = fields.NonEmptyText("keys", kMaxListItems * (kMaxKey + 1));
    std::vector<std::string> keys;
    // Splits at commas. For "a,b" the start goes 0, 2, 4 and the loop ends, since 4 is past the
    // size of 3. The "<=" gives a trailing comma one more round: "a," then yields an empty key and
    // is refused. Taking the minimum with the size turns "no comma found" into the end of the
    // text, so the last key needs no special case.
    for (size_t start = 0; start <= text.size();) {
        size_t comma = std::min(text.find(',', start), text.size());
        std::string key = text.substr(start, comma - start);
        if (key.empty() || key.size() > kMaxKey)
            RequestFields::Fail("keys", "holds an empty or over-long key");
        keys.push_back(std::move(key));
        start = comma + 1;
    }
    // The byte limit alone doesn't bound the count: 2,570,000 bytes could hold 1,285,000
    // one-letter keys with their commas.
    if (keys.size() > kMaxListItems) RequestFields::Fail("keys", "holds too many keys");
    json answer = Ok();
    // The answer carries what the store returns for these keys, not simply the list the client
    // sent.
    answer["confirmedKeys"] = store_.ConfirmSessionKeys(game.id, keys);
    return {200, answer};
}

}  // namespace gmserver
