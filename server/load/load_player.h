#pragma once
// One simulated player of gm-load: it speaks the protocol as the game does (the handshake, progress
// batches with their request keys, session queues and their confirmations, now and then a payment),
// checks every answer, keeps what was not acknowledged and sends it again, as the game keeps it.
#include <httplib.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/client_settings.h"

namespace gmload {

/// What the server acknowledged to one player: this must be in the store afterwards, once.
struct Acknowledged {
    int64_t playerId = 0;
    std::string deviceId;
    /// Step counts per "step/status", added up over the acknowledged batches.
    std::map<std::string, int64_t> progress;
    std::vector<std::string> sessionKeys;
    int64_t confirmedKeys = 0;
    std::vector<int64_t> paymentIds;
};

struct RequestStats {
    std::vector<double> latencyMs;
    int64_t errors = 0;
};

class LoadPlayer {
public:
    /// `sourceAddress`: the loopback address the player connects from, so that each player counts as a
    /// client of its own at the server's per-address caps.
    LoadPlayer(const gmserver::ClientSettings& settings, std::string deviceId, std::string sourceAddress,
               uint32_t seed);

    /// One thing the game would do next; false when the answer was missing or wrong (it is sent again).
    bool Step(RequestStats& stats);
    /// Whether something sent is still waiting for its acknowledgement.
    bool HasPending() const { return pending_.has_value(); }
    const Acknowledged& Done() const { return done_; }

private:
    struct Request {
        std::string path;
        httplib::Params fields;
        enum class Kind { kInitialize, kProgress, kSessionData, kConfirm, kPayment } kind;
        std::map<std::string, int64_t> progress;
        std::vector<std::string> keys;
    };

    Request Next();
    httplib::Params Common() const;
    bool Accept(const Request& request, const nlohmann::json& body);

    gmserver::ClientSettings settings_;
    std::string host_;
    int port_ = 0;
    std::string sourceAddress_;
    std::unique_ptr<httplib::SSLClient> client_;
    std::mt19937 random_;
    Acknowledged done_;
    std::optional<Request> pending_;
    std::vector<std::string> unconfirmed_;
    int64_t sequence_ = 0;
};

}  // namespace gmload
