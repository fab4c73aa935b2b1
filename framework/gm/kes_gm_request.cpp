/*
 * Carries one tracker POST from its form to a verdict on the answer. Send builds the shared
 * transfer and keeps it in _request, which the readers below use; until then they report code 0
 * and empty text, so nothing counts as a success. StatusOk, ServerResult and Stored judge the same
 * answer by different rules, and the call site picks one.
 */
#include "framework/gm/kes_gm_request.h"

#include <fmt/format.h>

#include "engine/net/web_request.h"
#include "framework/gm/kes_gm.h"
#include "framework/gm/kes_gm_helper.h"

namespace KestroGM {

KesGmRequest::KesGmRequest(const char* path, const engine::WebForm& form)
    : KesGmRequest(path, form, Switches{}) {}

KesGmRequest::KesGmRequest(const char* path, const engine::WebForm& form, Switches switches)
    : _path(path), _form(form), _switches(switches) {}

engine::WebForm KesGmRequest::PlayerForm() {
    // The player id is read when the form is built, which is why the reporter's routines check for
    // initialization first.
    engine::WebForm form = KesGm::CreateRequest();
    form.AddField("playerId", std::to_string(KesGm::PlayerId()));
    return form;
}

std::shared_ptr<engine::WebRequest> KesGmRequest::Send() {
    // A second Send replaces the held transfer, and the readers then describe the new one.
    _request = engine::WebRequest::Post(KesGm::KesGmTrackerUrl() + _path, _form);
    _request->chunkedTransfer = _switches.chunkedTransfer;
    _request->useHttpContinue = false;
    _request->timeout = _switches.timeout;
    _request->maxAnswerBytes = _switches.maxAnswerBytes;
    // Raised after the settings are in place and before the transfer starts, so a listener sees
    // the final values and can still change them.
    KesGm::RequestPrepared().Raise(*_request);
    _request->Send();
    return _request;
}

engine::Routine KesGmRequest::SendAndWait() {
    // The condition looks at the request; this object, in the caller's frame, holds it.
    engine::WebRequest* sent = Send().get();
    co_yield engine::WaitUntil{[sent] { return sent->IsDone(); }};
}

long KesGmRequest::ResponseCode() const {
    return _request ? _request->ResponseCode() : 0;
}

const std::string& KesGmRequest::Text() const {
    // Static, so that the returned reference stays valid when there is no request.
    static const std::string none;
    return _request ? _request->Text() : none;
}

bool KesGmRequest::StatusOk() const {
    return ResponseCode() == 200;
}

bool KesGmRequest::ServerResult(std::optional<Json>& result) const {
    return KesGmHelper::GetServerResult(Text(), result);
}

bool KesGmRequest::SaysNotStored(const Json& answer) {
    return answer.contains("ServerReturnCode") &&
           KesJson::ParseInt32(KesJson::TextForm(answer["ServerReturnCode"])) == -1;
}

bool KesGmRequest::Stored() const {
    if (!StatusOk()) return false;
    // The status decides; only our own server's readable -1 says that a 200 stored nothing.
    auto body = KesJson::TryParse(Text());
    // With a 200, a ServerReturnCode of -1 gives false but 5 gives true, although ServerResult
    // would reject the 5.
    return !(body && body->is_object() && SaysNotStored(*body));
}

std::string KesGmRequest::Failure(const char* what) const {
    // Hiding runs over the finished message, so a key echoed in the error or body is covered too.
    return KesGmHelper::HideSecret(fmt::format("{}\nresponseCode: {}\nerror: {}\ntext: {}", what,
                                               ResponseCode(), _request ? _request->Error() : "", Text()));
}

std::string KesGmRequest::Rejection(const char* what) const {
    return KesGmHelper::HideSecret(
        fmt::format("{} REJECTED! responseCode: {} errorCode: {}", what, ResponseCode(), Text()));
}

}  // namespace KestroGM
