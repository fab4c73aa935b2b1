/*
 * Carries one GET or POST from creation to its Completed event over a libcurl easy handle. Send
 * sets up the handle and passes it to WebRequests, OnData gathers the answer, and Finish turns the
 * transfer's result into a status, text and error before Complete raises the event. Abort reaches
 * the same end early. While inMulti_ is set, Stop must come before Release frees the handle.
 */
#include "engine/net/web_request.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <cassert>

#include "engine/net/web_requests.h"

namespace engine {

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    return std::make_shared<WebRequest>(Private{}, WebMethod::Get, std::move(url), std::string());
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, const WebForm& form) {
    return std::make_shared<WebRequest>(Private{}, WebMethod::Post, std::move(url), form.Body());
}

WebRequest::WebRequest(Private, WebMethod method, std::string url, std::string body)
    : method_(method), url_(std::move(url)), body_(std::move(body)) {}

WebRequest::~WebRequest() {
    if (inMulti_) WebRequests::Stop(*this);
    Release();
}

void WebRequest::Send() {
    assert(!sent_ && "a web request is sent once");
    if (sent_) return;
    sent_ = true;
    if (done_) return;  // aborted before it was sent
    // Configure may already have left a more exact error, so the general one only fills a gap.
    if (!Configure() || !WebRequests::Start(*this)) {
        if (error_.empty()) error_ = "The request could not be started";
        Release();
        // Completed is raised by the next poll, after the caller has had the chance to subscribe.
        WebRequests::Defer(shared_from_this());
        return;
    }
    inMulti_ = true;
}

// Raises Completed within this call. On a request not yet sent it sets done_, which makes a later
// Send return without starting.
void WebRequest::Abort() {
    if (done_) return;
    if (inMulti_) WebRequests::Stop(*this);
    inMulti_ = false;
    error_ = "Request aborted";
    Release();
    Complete();
}

bool WebRequest::Configure() {
    static_assert(kErrorSize >= CURL_ERROR_SIZE);
    easy_ = curl_easy_init();
    if (easy_ == nullptr) {
        error_ = "Out of memory";
        return false;
    }
    CURLcode rc = CURLE_OK;
    // The first failure sticks: later options are skipped and rc still names the cause.
    auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK) rc = curl_easy_setopt(easy_, option, value);
    };
    set(CURLOPT_URL, url_.c_str());
    set(CURLOPT_PRIVATE, reinterpret_cast<char*>(this));
    set(CURLOPT_NOSIGNAL, 1L);
    // Releasing a request while its name is still being resolved must not wait for the resolver thread.
    set(CURLOPT_QUICK_EXIT, 1L);
    set(CURLOPT_ERRORBUFFER, errorBuffer_);
    set(CURLOPT_WRITEFUNCTION, &WebRequest::OnData);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    // Seconds become milliseconds, 5 giving 5000; zero or less leaves libcurl's default.
    if (connectTimeout > 0) set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout) * 1000L);
    if (timeout > 0) set(CURLOPT_TIMEOUT_MS, static_cast<long>(timeout) * 1000L);
    // An announced length past the cap is refused before any of the body comes.
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxAnswerBytes));
    // libcurl does not copy the posted body, so body_ must stay unchanged until the handle is
    // released.
    if (method_ == WebMethod::Post) {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
        set(CURLOPT_POSTFIELDS, body_.c_str());
        // A header name with nothing after the colon removes the header libcurl might otherwise
        // add by itself.
        headers_ = curl_slist_append(headers_, useHttpContinue ? "Expect: 100-continue" : "Expect:");
        if (chunkedTransfer) headers_ = curl_slist_append(headers_, "Transfer-Encoding: chunked");
        set(CURLOPT_HTTPHEADER, headers_);
    }
    if (rc == CURLE_OK) WebRequests::ApplyTrust(easy_, caBlob_);
    if (rc != CURLE_OK) error_ = fmt::format("The request could not be set up: {}", curl_easy_strerror(rc));
    return rc == CURLE_OK;
}

size_t WebRequest::OnData(char* data, size_t size, size_t count, void* self) {
    auto* request = static_cast<WebRequest*>(self);
    size_t n = size * count;
    // Compares with the room left, so no sum can overflow: with a cap of 1000 and 900 held, 100
    // more bytes fit and 101 end the transfer.
    if (n > request->maxAnswerBytes - request->text_.size()) {
        request->answerTooLong_ = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    request->text_.append(data, n);
    return n;
}

// An HTTP status such as 404 is not an error in itself; error_ is set by a failed transfer or an
// answer that is too long.
void WebRequest::Finish(int result) {
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status_);
    // A "100 Continue" alone is no answer to the request.
    if (status_ < 200) status_ = 0;
    if (result != CURLE_OK)
        error_ = errorBuffer_[0] != '\0' ? errorBuffer_ : curl_easy_strerror(static_cast<CURLcode>(result));
    // Replaces libcurl's general write error with the real reason and drops the partial text.
    if (answerTooLong_ || result == CURLE_FILESIZE_EXCEEDED) {
        error_ = fmt::format("The answer is longer than the {} bytes this request takes", maxAnswerBytes);
        text_.clear();
        text_.shrink_to_fit();
    }
    WebRequests::Stop(*this);
    inMulti_ = false;
    Release();
    Complete();
}

void WebRequest::Complete() {
    // Set before the handlers run, so an Abort from inside one returns at once.
    done_ = true;
    auto keep = shared_from_this();  // a handler may drop the caller's last reference
    Completed.Raise(*this);
}

// Clearing the pointers makes a second call harmless, as when the destructor follows Finish. The
// headers go after the handle that refers to them.
void WebRequest::Release() {
    if (easy_) curl_easy_cleanup(easy_);
    easy_ = nullptr;
    curl_slist_free_all(headers_);
    headers_ = nullptr;
    caBlob_.reset();
}

}  // namespace engine
