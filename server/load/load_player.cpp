/*
 * Builds one request at a time, posts it over a kept TLS connection and books only what the answer
 * acknowledges. Step takes the waiting request or has Next make one; Accept then checks the answer
 * and moves the request's figures into done_. A failed attempt leaves the request waiting, so the
 * retry carries the same keys and values. Two points of the order are fixed: the player id must be
 * known before other requests, and an accepted session batch is confirmed before the next random
 * choice.
 */
#include "server/load/load_player.h"

#include <chrono>
#include <regex>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace gmload {

namespace {

using nlohmann::json;

constexpr const char* kSteps[] = {"GameStart", "L001", "L002", "L003", "L004", "L005", "L006", "L007"};

}  // namespace

LoadPlayer::LoadPlayer(const gmserver::ClientSettings& settings, std::string deviceId,
                       std::string sourceAddress, uint32_t seed)
    : settings_(settings), sourceAddress_(std::move(sourceAddress)), random_(seed) {
    done_.deviceId = std::move(deviceId);
    std::smatch match;
    static const std::regex kUrl(R"(https://([^/:]+):(\d+)/tracker)");
    // The whole URL has to match, so the port must be written out and nothing may follow /tracker.
    // The match points into settings_.url, which outlives it here.
    if (!std::regex_match(settings_.url, match, kUrl))
        throw std::runtime_error("the URL is not https://HOST:PORT/tracker");
    host_ = match[1];
    port_ = std::stoi(match[2]);
}

httplib::Params LoadPlayer::Common() const {
    return {{"clientApiVersion", "1.2"},
            {"secretKey", settings_.secretKey},
            {"gameId", std::to_string(settings_.gameId)}};
}

LoadPlayer::Request LoadPlayer::Next() {
    Request request;
    request.fields = Common();
    // A playerId of 0 means the handshake has not been acknowledged yet; Accept takes only
    // positive ids, so this branch is left for good after the first success.
    if (done_.playerId == 0) {
        request.kind = Request::Kind::kInitialize;
        request.path = "initialize";
        request.fields.insert({{"platform", "0"},
                               {"environment", "3"},
                               {"deviceId", done_.deviceId},
                               {"userAge", "0"},
                               {"lang", "English"},
                               {"deviceModel", "Load PC"},
                               {"deviceOs", "Debian GNU/Linux 12"},
                               {"clientVersion", "1.0"},
                               {"refSource", "NotIntegrated"},
                               {"adjustId", "NotIntegrated"}});
        return request;
    }
    request.fields.insert({"playerId", std::to_string(done_.playerId)});
    // Confirming comes before the dice roll. Otherwise a second session batch could overwrite
    // unconfirmed_ and the first one's keys would never be confirmed.
    if (!unconfirmed_.empty()) {
        request.kind = Request::Kind::kConfirm;
        request.path = "updateSessionDataSuccess";
        std::string keys;
        for (const std::string& key : unconfirmed_) keys += (keys.empty() ? "" : ",") + key;
        request.fields.insert({"keys", keys});
        request.keys = unconfirmed_;
        return request;
    }
    // Rolls 0 to 99: below 50 is progress, 50 to 94 session data, 95 to 99 a payment, so about 50,
    // 45 and 5 percent.
    int roll = static_cast<int>(random_() % 100);
    // Advances once per newly built request, not per attempt. Batch keys, session keys and
    // receipts contain it, so new requests differ while a resent one repeats its key.
    ++sequence_;
    if (roll < 50) {
        request.kind = Request::Kind::kProgress;
        request.path = "updatePlayerProgress";
        json records = json::array();
        int count = 1 + static_cast<int>(random_() % 3);
        for (int i = 0; i < count; ++i) {
            std::string step = kSteps[random_() % std::size(kSteps)];
            int64_t status = random_() % 2, stepCount = 1 + random_() % 2;
            records.push_back({{"stepName", step},
                               {"stepCount", stepCount},
                               {"stepDuration", 1 + random_() % 60},
                               {"status", status}});
            // One batch may draw the same step and status twice, so counts are added: L001 with
            // status 1 and counts 2 and 1 gives "L001/1" = 3. The key format must match the one
            // CompareWithStore builds.
            request.progress[fmt::format("{}/{}", step, status)] += stepCount;
        }
        request.fields.insert(
            {{"progress", records.dump()}, {"batchKey", fmt::format("{}-b{}", done_.deviceId, sequence_)}});
    } else if (roll < 95) {
        request.kind = Request::Kind::kSessionData;
        request.path = "updateSessionData";
        json entries = json::array();
        int count = 1 + static_cast<int>(random_() % 3);
        for (int i = 0; i < count; ++i) {
            // Player, sequence and index make the key unique within the run: player 7's second
            // entry at sequence 3 is "7_3_1".
            std::string key = fmt::format("{}_{}_{}", done_.playerId, sequence_, i);
            entries.push_back({{"k", key}, {"d", 5 + random_() % 120}, {"i", "{}"}});
            request.keys.push_back(key);
        }
        request.fields.insert({"sessionData", json{{"impressionDataList", entries}}.dump()});
    } else {
        request.kind = Request::Kind::kPayment;
        request.path = "payment";
        request.fields.insert({{"isSubscription", "0"},
                               {"receipt", fmt::format("{}-r{}", done_.deviceId, sequence_)},
                               {"price", "0.99"},
                               {"currency", "EUR"},
                               {"userInitiated", "1"}});
    }
    return request;
}

// Changes done_ and unconfirmed_ only after the checks for the request's kind have passed; on
// false the player's books stay as they were.
bool LoadPlayer::Accept(const Request& request, const json& body) {
    // An unparsable body arrives as a discarded JSON value, which is not an object. A missing
    // return code reads as -99 and so counts as a failure.
    if (!body.is_object() || body.value("ServerReturnCode", -99) != 0) return false;
    switch (request.kind) {
        case Request::Kind::kInitialize:
            if (!body["playerId"].is_number_integer() || body["playerId"].get<int64_t>() <= 0) return false;
            done_.playerId = body["playerId"].get<int64_t>();
            return true;
        case Request::Kind::kProgress:
            for (const auto& [key, count] : request.progress) done_.progress[key] += count;
            return true;
        case Request::Kind::kSessionData:
            // JSON arrays compare element by element, so the server has to return the same keys in
            // the same order; a partly accepted batch is refused as a whole.
            if (body["acceptedKeys"] != json(request.keys)) return false;
            done_.sessionKeys.insert(done_.sessionKeys.end(), request.keys.begin(), request.keys.end());
            // Makes the next call of Next build the confirmation for exactly these keys.
            unconfirmed_ = request.keys;
            return true;
        case Request::Kind::kConfirm:
            // The default of -1 can never equal a key count, so an answer without the field fails.
            if (body.value("confirmedKeys", int64_t{-1}) != static_cast<int64_t>(request.keys.size()))
                return false;
            done_.confirmedKeys += static_cast<int64_t>(request.keys.size());
            unconfirmed_.clear();
            return true;
        case Request::Kind::kPayment:
            if (!body["paymentId"].is_number_integer()) return false;
            done_.paymentIds.push_back(body["paymentId"].get<int64_t>());
            return true;
    }
    return false;
}

bool LoadPlayer::Step(RequestStats& stats) {
    // A request stays here until it is accepted. Building a new one after a failure would lose
    // track of a batch the server may already have stored.
    if (!pending_) pending_ = Next();
    if (!client_) {
        client_ = std::make_unique<httplib::SSLClient>(host_, port_);
        client_->set_ca_cert_path(settings_.caFile.c_str());
        client_->enable_server_certificate_verification(true);
        client_->set_connection_timeout(2, 0);
        client_->set_read_timeout(5, 0);
        client_->set_write_timeout(5, 0);
        client_->set_keep_alive(true);
        // The request goes out in two writes (head, then body); without this the second waits for the
        // first one's delayed acknowledgement.
        client_->set_tcp_nodelay(true);
        if (!sourceAddress_.empty()) client_->set_interface(sourceAddress_);
    }
    auto start = std::chrono::steady_clock::now();
    auto result = client_->Post(("/tracker/" + pending_->path).c_str(), pending_->fields);
    // Recorded before the answer is judged, so failed attempts and timeouts count in the latency
    // figures as well.
    stats.latencyMs.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    // The order matters: the result is empty when no answer came, and only a 200 is parsed. The
    // last argument of parse turns off exceptions.
    bool ok = result && result->status == 200 && Accept(*pending_, json::parse(result->body, nullptr, false));
    if (ok) {
        pending_.reset();
        return true;
    }
    ++stats.errors;
    // A connection that failed once is not trusted again: the game's next attempt opens a new one.
    client_.reset();
    return false;
}

}  // namespace gmload
