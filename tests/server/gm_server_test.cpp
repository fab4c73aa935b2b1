/*
 * Starts a real GM server before each test, posts form requests to it over HTTPS and checks the
 * status, the JSON answer and what ends up on disk. The request fields come from the fixture's
 * Common() and InitializeFields(), and the helpers here change one field at a time, so that a
 * refusal can be traced to that field. Most reports need a player id, which a test gets by
 * initializing a device first. Tests about restarts stop the server, touch its data directory and
 * start it again, and compare settings_ with a copy taken before. Stored rows are read through a
 * separate connection to the server's SQLite file.
 */
#include <sys/stat.h>

#include <chrono>

#include "server/store/database.h"
#include "tests/server/gm_server_fixture.h"

namespace gmserver::testing {
namespace {

using nlohmann::json;

// The mask keeps the permission bits and drops the file type, so a regular file with st_mode
// 0100600 gives 0600. If stat fails, the expectation records it and the zeroed struct gives 0,
// which does not match the 0600 the tests ask for.
mode_t ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

// Uses the wall clock and not a steady one, because the result is compared with the time the
// server puts in its answer.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Params is a multimap, so an insert alone would send the field twice; the erase first removes
// each value under that name. A name that is not there yet is simply added, which is how "keys"
// gets onto Common(). The fields are taken by value, so the caller's set stays as it was.
httplib::Params With(httplib::Params fields, const std::string& name, const std::string& value) {
    fields.erase(name);
    fields.insert({name, value});
    return fields;
}

// Leaves the field out altogether, which the server treats differently from an empty value: a
// missing secretKey is answered with 400, an empty one with 401.
httplib::Params Without(httplib::Params fields, const std::string& name) {
    fields.erase(name);
    return fields;
}

class GmServerTest : public GmServerFixture {
protected:
    // The base set-up has to run first, since StartServer() builds on what the fixture prepares.
    // Each test body therefore begins with a server already running.
    void SetUp() override {
        GmServerFixture::SetUp();
        StartServer();
    }

    // The names in `more` are added, not replaced: one that Common() already holds, or a second
    // "playerId", would go out twice. To send a bad player id, wrap the result in With(), as the
    // "abc" case does.
    httplib::Params PlayerFields(int64_t playerId,
                                 std::initializer_list<std::pair<const std::string, std::string>> more) {
        httplib::Params fields = Common();
        fields.insert({"playerId", std::to_string(playerId)});
        fields.insert(more);
        return fields;
    }
};

TEST_F(GmServerTest, FirstStartWritesOwnerOnlyClientSettings) {
    EXPECT_EQ(settings_.url, "https://127.0.0.1:" + std::to_string(server_->Port()) + "/tracker");
    EXPECT_GT(settings_.gameId, 0);
    // 64 lowercase hex digits, which is 32 bytes written as text.
    EXPECT_EQ(settings_.secretKey.size(), 64u);
    EXPECT_EQ(settings_.secretKey.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_TRUE(std::filesystem::path(settings_.caFile).is_absolute());
    EXPECT_TRUE(std::filesystem::exists(settings_.caFile));

    // The settings hold the secret in plain text and the two key files hold private keys, so group
    // and others get no access at all. The store is held to the same mode.
    EXPECT_EQ(ModeOf(server_->ClientSettingsPath()), 0600u);
    EXPECT_EQ(ModeOf(dataDir_ / "tls" / "ca-key.pem"), 0600u);
    EXPECT_EQ(ModeOf(dataDir_ / "tls" / "server-key.pem"), 0600u);
    EXPECT_EQ(ModeOf(dataDir_ / "gm.sqlite"), 0600u);
}

TEST_F(GmServerTest, InitializeAnswersInTheClientsForm) {
    // The two clock readings enclose the request, so the server's time must lie between them. Both
    // bounds are inclusive because the whole exchange can fit in one millisecond. This works
    // because the server runs on the same machine and reads the same clock.
    int64_t before = NowMs();
    Answer answer = Post("initialize", InitializeFields("device-a"));
    int64_t after = NowMs();
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.body["ServerReturnCode"], 0);
    // Has to be an ASSERT: get<int64_t>() on the next line throws when the value is missing or of
    // another type.
    ASSERT_TRUE(answer.body["playerId"].is_number_integer());
    EXPECT_GT(answer.body["playerId"].get<int64_t>(), 0);
    EXPECT_FALSE(answer.body.contains("abTestId")) << "the development game runs no A/B test by default";
    EXPECT_FALSE(answer.body.contains("qualitySetting"));

    ASSERT_TRUE(answer.body["serverTime"].is_number_integer());
    EXPECT_GE(answer.body["serverTime"].get<int64_t>(), before);  // milliseconds, not seconds
    EXPECT_LE(answer.body["serverTime"].get<int64_t>(), after);

    // Both settings travel as JSON text inside the JSON answer.
    ASSERT_TRUE(answer.body["gameSettings"].is_string());
    // Parsed a second time, because the outer parse yields only a string here. Sending a nested
    // object instead would fail the is_string() check above.
    json gameSettings = json::parse(answer.body["gameSettings"].get<std::string>());
    EXPECT_EQ(gameSettings["liveTuneEnabled"], true);
    EXPECT_EQ(gameSettings["trackProgress"], true);
    EXPECT_TRUE(gameSettings["minClientVersion"].is_number());
    ASSERT_TRUE(answer.body["settings"].is_string());
    json settings = json::parse(answer.body["settings"].get<std::string>());
    EXPECT_EQ(settings["idfaAuthorizationInterval"], 3);
}

TEST_F(GmServerTest, PlayerIdIsStablePerDevice) {
    // The second call for device-a must find the player made by the first, and device-b must not
    // share it.
    int64_t first = Initialize("device-a");
    EXPECT_EQ(Initialize("device-a"), first);
    EXPECT_NE(Initialize("device-b"), first);
}

TEST_F(GmServerTest, WrongCredentialsAreRefusedWith401) {
    // Each case spoils one field of an otherwise valid request. The first wrong secret has the
    // right length, so only its content can give it away. The second is the real secret plus one
    // character, 65 in all, which a comparison of just the first 64 would accept.
    const std::vector<std::pair<std::string, httplib::Params>> cases = {
        {"wrong secret", With(InitializeFields("d"), "secretKey", std::string(64, 'a'))},
        {"secret of another length", With(InitializeFields("d"), "secretKey", settings_.secretKey + "0")},
        {"empty secret", With(InitializeFields("d"), "secretKey", "")},
        {"unknown game", With(InitializeFields("d"), "gameId", std::to_string(settings_.gameId + 1))},
    };
    for (const auto& [name, fields] : cases) {
        SCOPED_TRACE(name);
        Answer answer = Post("initialize", fields);
        EXPECT_EQ(answer.status, 401);
        ASSERT_TRUE(answer.body["ServerReturnCode"].is_number_integer()) << answer.body;
        // The client reads ServerReturnCode from the body, so a refusal must carry a code other
        // than 0 there as well as the HTTP status.
        EXPECT_NE(answer.body["ServerReturnCode"], 0);
        EXPECT_FALSE(answer.body.contains("playerId"));
    }
    // Another path is guarded the same way.
    EXPECT_EQ(Post("performance", With(Common(), "secretKey", "x")).status, 401);
}

TEST_F(GmServerTest, MalformedRequestsAreRefusedWith400) {
    // A registered player, so that the cases below fail on the field they name and not on an
    // unknown player. The one case about an unknown player uses an id 1000 higher.
    int64_t player = Initialize("device-a");
    // Each case holds a label, the request path and the fields. Among the range cases,
    // 9223372036854775807 is the largest int64_t, so adding 1 to it overflows.
    // 18446744073709551615 is the largest uint64_t: it is still a valid JSON integer, but turns
    // into -1 when cast to int64_t. 31700000 seconds is about 366.9 days, just past even a leap
    // year of 31622400 seconds.
    const std::vector<std::tuple<std::string, std::string, httplib::Params>> cases = {
        {"no secret key", "initialize", Without(InitializeFields("d"), "secretKey")},
        {"game id not a number", "initialize", With(InitializeFields("d"), "gameId", "1x")},
        {"no device id", "initialize", Without(InitializeFields("d"), "deviceId")},
        {"empty device id", "initialize", With(InitializeFields("d"), "deviceId", "")},
        {"user age not a number", "initialize", With(InitializeFields("d"), "userAge", "3.5")},
        {"client version not a number", "initialize", With(InitializeFields("d"), "clientVersion", "one")},
        {"fps not a number", "performance",
         PlayerFields(player, {{"deviceModel", "m"},
                               {"deviceOs", "o"},
                               {"qualitySetting", "10"},
                               {"initialFps", "x"},
                               {"finalFps", "60"}})},
        {"progress not JSON", "updatePlayerProgress", PlayerFields(player, {{"progress", "[{"}})},
        {"progress record without status", "updatePlayerProgress",
         PlayerFields(player, {{"progress", R"([{"stepName":"L001","stepCount":1,"stepDuration":5}])"}})},
        {"unknown player", "updatePlayerProgress", PlayerFields(player + 1000, {{"progress", "[]"}})},
        {"player id not a number", "updatePlayerPushAttributes",
         With(PlayerFields(player, {{"pushToken", "t"}}), "playerId", "abc")},
        {"flag not 0 or 1", "payment",
         PlayerFields(player, {{"isSubscription", "yes"}, {"receipt", "r"}, {"userInitiated", "1"}})},
        {"price not an amount", "payment",
         PlayerFields(
             player, {{"isSubscription", "0"}, {"receipt", "r"}, {"price", "1,99"}, {"userInitiated", "1"}})},
        {"session data not an object", "updateSessionData", PlayerFields(player, {{"sessionData", "[]"}})},
        {"session entry with a text duration", "updateSessionData",
         PlayerFields(player, {{"sessionData", R"({"impressionDataList":[{"k":"1_2","d":"5","i":"{}"}]})"}})},
        {"empty key in the list", "updateSessionDataSuccess", With(Common(), "keys", "1_2,,1_3")},
        // Counts and durations past any real play, which would make the totals overflow.
        {"step count past the range", "updatePlayerProgress",
         PlayerFields(player,
                      {{"progress", R"([{"stepName":"L001","stepCount":9223372036854775807,"stepDuration":5,)"
                                    R"("status":1}])"}})},
        {"step count past 64 bits", "updatePlayerProgress",
         PlayerFields(
             player, {{"progress", R"([{"stepName":"L001","stepCount":18446744073709551615,"stepDuration":5,)"
                                   R"("status":1}])"}})},
        {"step duration past a year", "updatePlayerProgress",
         PlayerFields(
             player,
             {{"progress", R"([{"stepName":"L001","stepCount":1,"stepDuration":31700000,"status":1}])"}})},
        {"session duration past a year", "updateSession",
         PlayerFields(player, {{"duration", "9223372036854775807"},
                               {"rewardedWatched", "0"},
                               {"interstitialWatched", "0"},
                               {"bannerWatched", "0"}})},
        {"session entry past a year", "updateSessionData",
         PlayerFields(
             player,
             {{"sessionData", R"({"impressionDataList":[{"k":"1_2","d":9223372036854775807,"i":"{}"}]})"}})},
    };
    for (const auto& [name, path, fields] : cases) {
        SCOPED_TRACE(name);
        Answer answer = Post(path, fields);
        EXPECT_EQ(answer.status, 400) << answer.body;
        ASSERT_TRUE(answer.body["ServerReturnCode"].is_number_integer()) << answer.body;
        EXPECT_NE(answer.body["ServerReturnCode"], 0);
        EXPECT_NE(answer.body["ServerReturnCode"], -1)
            << "-1 would make the client send the same records forever";
    }
}

TEST_F(GmServerTest, BodiesThatAreNotOneClearFormAreRefused) {
    // These bodies are posted raw because Params could not express them: encoding a Params would
    // turn the percent sign of "%G1" into a valid escape.
    auto client = Client();
    std::string valid = httplib::detail::params_to_query_str(InitializeFields("d"));
    // With the field given twice the body holds both deviceId=d and deviceId=other, and the server
    // must refuse rather than pick one. In "%G1" the G is not a hex digit.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"a field given twice", valid + "&deviceId=other", "application/x-www-form-urlencoded"},
        {"a broken escape", valid + "&x=%G1", "application/x-www-form-urlencoded"},
        {"not a form", json{{"gameId", settings_.gameId}}.dump(), "application/json"},
    };
    for (const auto& [name, body, type] : cases) {
        SCOPED_TRACE(name);
        auto result = client->Post("/tracker/initialize", body, type.c_str());
        // The result is empty when no response came back, and reading its status would then be
        // invalid, so the test stops here.
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400);
        EXPECT_EQ(json::parse(result->body)["ServerReturnCode"], 2);
    }
    // The body is the valid one, so the 404 can only come from the path.
    auto result = client->Post("/tracker/noSuchRequest", valid, "application/x-www-form-urlencoded");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404);
    EXPECT_NE(json::parse(result->body)["ServerReturnCode"], 0);
}

TEST_F(GmServerTest, EveryReportPathAcceptsAValidRequestAndStoresIt) {
    int64_t player = Initialize("device-a");
    std::string key1 = std::to_string(player) + "_1700000000";
    std::string key2 = std::to_string(player) + "_1700000030";
    // Nested braces make a JSON object when each element is a pair that starts with a string, and
    // an array otherwise. So the outer level is an object with one key, whose value is an array of
    // two entries. Their durations, 30 and 12, add up to the 42 checked below.
    std::string queue = json{{"impressionDataList",
                              {{{"k", key1}, {"d", 30}, {"i", "{}"}}, {{"k", key2}, {"d", 12}, {"i", "{}"}}}}}
                            .dump();
    // Built on Common() without a player id, as this report is accepted without one. An initialFps
    // of -1 is a valid value and must be stored as it is.
    httplib::Params performance = Common();
    performance.insert({{"deviceModel", "PC"},
                        {"deviceOs", "Linux"},
                        {"qualitySetting", "6"},
                        {"initialFps", "-1"},
                        {"finalFps", "58"}});
    // The order matters: updateSessionDataSuccess confirms keys that the earlier updateSessionData
    // has to have stored. The second updateSessionData sends "{}", an object without a list, which
    // counts as valid and adds nothing.
    const std::vector<std::pair<std::string, httplib::Params>> cases = {
        {"performance", performance},
        {"updatePlayerProgress",
         PlayerFields(player,
                      {{"progress", R"([{"stepName":"GameStart","stepCount":1,"stepDuration":4,"status":1},)"
                                    R"({"stepName":"L001","stepCount":2,"stepDuration":95,"status":0}])"}})},
        {"payment", PlayerFields(player, {{"isSubscription", "0"},
                                          {"receipt", "receipt-1"},
                                          {"price", "0.99"},
                                          {"currency", "EUR"},
                                          {"userInitiated", "1"}})},
        {"updatePlayerPushAttributes", PlayerFields(player, {{"pushToken", "token-1"}})},
        {"updatePlayerAbTestAttributes", PlayerFields(player, {{"abTestId", "0"}, {"abTestGroup", "0"}})},
        {"updatePlayerAdvertiserId",
         PlayerFields(player, {{"advertiserId", "6f1c2d3e-aaaa-bbbb-cccc-1234567890ab"}})},
        {"updateSession", PlayerFields(player, {{"duration", "12"},
                                                {"rewardedWatched", "0"},
                                                {"interstitialWatched", "1"},
                                                {"bannerWatched", "2"}})},
        {"updateSessionData", PlayerFields(player, {{"sessionData", queue}})},
        {"updateSessionData", PlayerFields(player, {{"sessionData", "{}"}})},
        {"updateSessionDataSuccess", With(Common(), "keys", key1 + "," + key2)},
    };
    for (const auto& [path, fields] : cases) {
        SCOPED_TRACE(path);
        Answer answer = Post(path, fields);
        EXPECT_EQ(answer.status, 200) << answer.body;
        EXPECT_EQ(answer.body["ServerReturnCode"], 0) << answer.body;
    }

    // The queue's keys come back as accepted, a resent queue is not stored twice, and the confirmation
    // finds both.
    Answer accepted = Post("updateSessionData", PlayerFields(player, {{"sessionData", queue}}));
    // The parentheses keep the preprocessor from splitting the macro argument at the comma inside
    // the braces. Two plain strings in braces make a JSON array, not an object.
    EXPECT_EQ(accepted.body["acceptedKeys"], (json{key1, key2}));
    // The same receipt is sent again, this time without price and currency. The price query below
    // must still find the 0.99 of the first request.
    Answer payment = Post(
        "payment",
        PlayerFields(player, {{"isSubscription", "0"}, {"receipt", "receipt-1"}, {"userInitiated", "0"}}));
    EXPECT_TRUE(payment.body["paymentId"].is_number_integer());

    Database db((dataDir_ / "gm.sqlite").string());
    // Returns the first column of the first row, so it serves for sums as well as counts. It reads
    // through its own connection while the server is still running.
    auto count = [&](const char* sql) {
        Statement statement = db.Prepare(sql);
        EXPECT_TRUE(statement.Step());
        return statement.ColumnInt(0);
    };
    EXPECT_EQ(count("SELECT COUNT(*) FROM performance WHERE initial_fps = -1 AND final_fps = 58"), 1);
    // 4 seconds for GameStart plus 95 for L001. The batches for L002 are posted further down and
    // are not in yet.
    EXPECT_EQ(count("SELECT SUM(step_duration) FROM progress"), 99);
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments WHERE price = '0.99'"), 1)
        << "a resent receipt counts once";
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM players WHERE push_token = 'token-1' AND advertiser_id IS NOT NULL"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ab_updates"), 1);
    EXPECT_EQ(count("SELECT SUM(banner_watched) FROM legacy_sessions"), 2);
    // 30 + 12. The queue was sent again after the confirmation, so this also shows that a resend
    // does not clear confirmed_at.
    EXPECT_EQ(count("SELECT SUM(duration) FROM session_entries WHERE confirmed_at IS NOT NULL"), 42);

    // A progress batch resent under its key is stored once; a client that sends no key is counted each
    // time, as before keys existed.
    const std::string batch = R"([{"stepName":"L002","stepCount":1,"stepDuration":7,"status":1}])";
    // "b-1" counts once for its two sends, "b-2" once, and the two sends without a key count
    // twice. With a step count of 1 per batch that makes the total of 4 below.
    for (const char* key : {"b-1", "b-1", "b-2", "", ""}) {
        httplib::Params fields = PlayerFields(player, {{"progress", batch}});
        if (*key) fields.insert({"batchKey", key});
        EXPECT_EQ(Post("updatePlayerProgress", fields).status, 200);
    }
    EXPECT_EQ(count("SELECT SUM(step_count) FROM progress_totals WHERE step_name = 'L002'"), 4);
}

TEST_F(GmServerTest, RestartKeepsTheGameAndItsPlayers) {
    int64_t player = Initialize("device-a");
    // A copy is needed because settings_ is used again for the restarted server.
    ClientSettings first = settings_;
    StopServer();
    StartServer();
    EXPECT_EQ(settings_.gameId, first.gameId);
    EXPECT_EQ(settings_.secretKey, first.secretKey);
    EXPECT_EQ(settings_.caFile, first.caFile);
    // Compared with the port the restarted server holds, not with the earlier URL: the settings
    // must follow the port, which need not stay the same.
    EXPECT_EQ(settings_.url, "https://127.0.0.1:" + std::to_string(server_->Port()) + "/tracker");
    EXPECT_EQ(Initialize("device-a"), player);
}

// Values that only an edit of the file (or damage) puts in the store: the start refuses them by the store's
// name instead of dividing by zero or recursing without end on the first request.
TEST_F(GmServerTest, AStoreWithValuesTheServerNeverWritesIsRefusedAtStartNamingIt) {
    // Balanced brackets, so this is valid JSON and nothing but its depth can be the reason for the
    // refusal. It holds no quotes and can go into the SQL text as it is.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The last case makes players point at the root page of games, so that two tables claim the
    // same pages. SQLite allows such an edit of sqlite_master only with writable_schema on.
    const std::pair<std::string, std::string> cases[] = {
        {"UPDATE games SET ab_test_id = 1, ab_test_groups = NULL", "ab_test_groups is not from 1 to 1000"},
        {"UPDATE games SET ab_test_id = 1, ab_test_groups = 0", "ab_test_groups is not from 1 to 1000"},
        {"UPDATE games SET game_settings = '" + deep + "'", "game_settings nested deeper than 256 levels"},
        {"UPDATE games SET game_settings = '{'", "game_settings that are not JSON"},
        {"PRAGMA writable_schema=ON; UPDATE sqlite_master SET rootpage = (SELECT rootpage FROM sqlite_master"
         " WHERE name = 'games') WHERE name = 'players'; PRAGMA schema_version = 1000;",
         "the store is damaged"},
    };
    for (const auto& [sql, expected] : cases) {
        SCOPED_TRACE(expected);
        // Each case begins with an empty directory, so no damage from the one before remains. One
        // start and stop then creates a sound store and lets go of it before the edit.
        std::filesystem::remove_all(dataDir_);
        StartServer();
        StopServer();
        std::filesystem::path store = dataDir_ / "gm.sqlite";
        // The temporary Database is closed at the end of this statement, so the edit is finished
        // before the server opens the file.
        Database(store.string()).Exec(sql.c_str());
        // Made directly and not through StartServer(), so that the exception from Start() can be
        // caught and read here. Port 0 lets the system choose a free one.
        GmServer server(GmServerOptions{dataDir_, 0, nullptr});
        try {
            server.Start();
            ADD_FAILURE() << "started";
        } catch (const std::runtime_error& error) {
            std::string what = error.what();
            // The message has to begin the reason with the path of the store, so that whoever runs
            // the server knows which file to look at.
            EXPECT_NE(what.find(store.string() + ": "), std::string::npos) << what;
            EXPECT_NE(what.find(expected), std::string::npos) << what;
        }
    }
}

TEST_F(GmServerTest, LostClientSettingsGetANewSecretAndTheOldOneStopsWorking) {
    int64_t player = Initialize("device-a");
    ClientSettings first = settings_;
    StopServer();
    // The store holds a hash of the secret, from which the plain text cannot be written back into
    // a lost settings file. The start therefore has to make a new secret, while the game and its
    // players stay.
    std::filesystem::remove(dataDir_ / "client-gm.json");
    StartServer();
    EXPECT_EQ(settings_.gameId, first.gameId);
    EXPECT_NE(settings_.secretKey, first.secretKey);
    EXPECT_EQ(Initialize("device-a"), player);
    EXPECT_EQ(Post("initialize", With(InitializeFields("device-a"), "secretKey", first.secretKey)).status,
              401);
}

TEST_F(GmServerTest, APortInUseStopsTheStart) {
    // Has a data directory of its own, so the port is the only thing the two servers compete for.
    GmServer second(GmServerOptions{root_ / "other", server_->Port(), nullptr});
    EXPECT_THROW(second.Start(), std::runtime_error);
    EXPECT_EQ(Initialize("device-a"), Initialize("device-a")) << "the first server still answers";
}

TEST_F(GmServerTest, CertificateIsVerifiedAgainstTheGeneratedCa) {
    // The certificate must be valid for the address and for the name, since a client checks the
    // host it connected to.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        auto result = Client(host)->Post("/tracker/initialize", InitializeFields("d"));
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->status, 200);
    }
    // Without the CA file the system's trust store is used, which does not know this CA.
    auto result = Client("127.0.0.1", false)->Post("/tracker/initialize", InitializeFields("d"));
    // The handshake fails before any HTTP exchange, so there is no response at all, and the error
    // must name the verification and not, say, a failed connection.
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error(), httplib::Error::SSLServerVerification);
}

TEST_F(GmServerTest, TheSecretNeverReachesTheLog) {
    // One accepted request, one with a wrong secret, and one that carries the right secret but is
    // refused for the missing device id. The last would expose the secret if refused forms were
    // logged whole.
    Initialize("device-a");
    Post("initialize", With(InitializeFields("d"), "secretKey", "guess"));
    Post("initialize", Without(InitializeFields("d"), "deviceId"));
    std::vector<std::string> lines = LogLines();
    // Without this check an empty log would pass the loop below without testing anything.
    EXPECT_FALSE(lines.empty());
    for (const std::string& line : lines)
        EXPECT_EQ(line.find(settings_.secretKey), std::string::npos) << line;
}

}  // namespace
}  // namespace gmserver::testing
