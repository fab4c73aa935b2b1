#pragma once
// The requests under /tracker: checks the game's credentials and each request's fields, stores what the
// client reports and builds the answer. Transport-free, so the HTTPS layer only moves bytes.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/gm_store.h"
#include "server/request_fields.h"

namespace gmserver {

struct TrackerAnswer {
    int httpStatus = 200;
    /// Always carries an integer `ServerReturnCode`.
    nlohmann::json body;
};

class TrackerApi {
public:
    using Clock = std::function<int64_t()>;
    using Note = std::function<void(std::string_view)>;

    /// `nowMs` gives the server time sent at the handshake (milliseconds since 1970 UTC); `note` hears
    /// storage failures.
    TrackerApi(GmStore& store, Clock nowMs, Note note);

    /// Answers a POST of the form `body` to /tracker/`name`.
    TrackerAnswer Handle(std::string_view name, std::string_view body);

    static TrackerAnswer Error(int httpStatus, int code, std::string_view message);

private:
    using Handler = TrackerAnswer (TrackerApi::*)(const GameRecord&, const RequestFields&);

    /// The request's player id, checked to be one of this game's players.
    int64_t Player(const GameRecord& game, const RequestFields& fields);

    TrackerAnswer Initialize(const GameRecord& game, const RequestFields& fields);
    TrackerAnswer Performance(const GameRecord& game, const RequestFields& fields);
    TrackerAnswer UpdatePlayerProgress(const GameRecord& game, const RequestFields& fields);
    TrackerAnswer Payment(const GameRecord& game, const RequestFields& fields);
    TrackerAnswer UpdatePlayerPushAttributes(const GameRecord& game, const RequestFields& fields);
    TrackerAnswer UpdatePlayerAbTestAttributes(const GameRecord& game, const RequestFields& fields);
    TrackerAnswer UpdatePlayerAdvertiserId(const GameRecord& game, const RequestFields& fields);
    TrackerAnswer UpdateSession(const GameRecord& game, const RequestFields& fields);
    TrackerAnswer UpdateSessionData(const GameRecord& game, const RequestFields& fields);
    TrackerAnswer UpdateSessionDataSuccess(const GameRecord& game, const RequestFields& fields);

    static Handler Find(std::string_view name);

    GmStore& store_;
    Clock nowMs_;
    Note note_;
};

}  // namespace gmserver
