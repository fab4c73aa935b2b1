#pragma once
// One request to the GM tracker. Every request goes the same way: a POST of its form to the tracker's
// base URL and the request's path, without the 100-continue handshake, RequestPrepared raised, sent and,
// when awaited, waited for. A call site states only what differs: the path, the fields, the switches, and
// how the answer counts.
//
//   KesGmRequest request("/updatePlayerPushAttributes", form, {.timeout = RequestTimeoutInSeconds});
//   co_yield request.SendAndWait();
//   if (Current() != this) co_return;  // the client may have been reset while it ran
//   if (request.StatusOk() && request.ServerResult(result)) ...
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/net/web_form.h"
#include "engine/routines/routine.h"
#include "framework/gm/kes_json.h"
#include "framework/routines/coroutine_controller.h"

namespace engine {
class WebRequest;
}

namespace KestroGM {

class KesGmRequest {
public:
    /// What the protocol sets per request.
    struct Switches {
        /// Seconds the whole request may take; 0 is no limit.
        int timeout = 0;
        bool chunkedTransfer = false;
        /// The longest answer taken: a report's answer is a few fields; /initialize brings the game's
        /// settings.
        size_t maxAnswerBytes = 64u << 10;
    };

    KesGmRequest(const char* path, const engine::WebForm& form);
    KesGmRequest(const char* path, const engine::WebForm& form, Switches switches);

    /// KesGm::CreateRequest with the player's id: the form of every request about the player.
    static engine::WebForm PlayerForm();

    /// Raises RequestPrepared and starts the transfer without waiting; the caller keeps the request alive
    /// until it is done, as dropping it aborts it.
    std::shared_ptr<engine::WebRequest> Send();
    /// Send, then wait until the transfer is done: `co_yield request.SendAndWait();`.
    engine::Routine SendAndWait();

    /// The request once sent; null before.
    const engine::WebRequest* Sent() const { return _request.get(); }
    long ResponseCode() const;
    const std::string& Text() const;

    // How the answer counts.
    /// The server answered with status 200.
    bool StatusOk() const;
    /// The body is a JSON object whose ServerReturnCode reads 0 (KesGmHelper::GetServerResult, which logs
    /// any other answer); `result` receives the object, or none.
    bool ServerResult(std::optional<Json>& result) const;
    /// Status 200, unless the body is a JSON object whose ServerReturnCode reads -1; any other body,
    /// empty or unreadable, counts as stored.
    bool Stored() const;
    /// The answer's ServerReturnCode reads -1: the server could not store what was sent.
    static bool SaysNotStored(const Json& answer);

    /// "{what}\nresponseCode: ..\nerror: ..\ntext: .." with the secret key hidden.
    std::string Failure(const char* what) const;
    /// "{what} REJECTED! responseCode: .. errorCode: {body}" with the secret key hidden.
    std::string Rejection(const char* what) const;

    /// After `seconds` of real time, runs `action` on the object `live` returns then, if there is one: a
    /// retry finds its owner again rather than keep a pointer that a reset of the client leaves behind.
    template <class Owner, class Action>
    static void RetryLater(Owner* (*live)(), float seconds, Action action,
                           std::optional<std::string> key = std::nullopt, bool overrideIfExists = false) {
        KestroCoroutine::CoroutineController::DoAfterGivenTime(
            seconds,
            [live, action = std::move(action)] {
                if (Owner* owner = live()) action(*owner);
            },
            std::move(key), overrideIfExists);
    }

private:
    std::string _path;
    engine::WebForm _form;
    Switches _switches;
    std::shared_ptr<engine::WebRequest> _request;
};

}  // namespace KestroGM
