#pragma once
// One HTTP(S) request, run by WebRequests on libcurl's multi interface and advanced by WebRequests::Poll
// once a frame, so it never blocks a frame. The caller owns the request through a shared_ptr; dropping
// the last one (or calling Abort) before completion takes it out of the transfer safely.
//
//   auto request = WebRequest::Post(url, form);
//   request->timeout = 5;
//   request->Send();
//   co_await WaitUntil([&] { return request->IsDone(); });   // or request->Completed.Add(...)
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/event.h"
#include "engine/net/web_form.h"

// libcurl stays out of this header (and out of every file that makes a request).
struct curl_slist;

namespace engine {

enum class WebMethod { Get, Post };

class WebRequest : public std::enable_shared_from_this<WebRequest> {
    struct Private {};

public:
    static std::shared_ptr<WebRequest> Get(std::string url);
    /// A POST with the form as its URL-encoded body.
    static std::shared_ptr<WebRequest> Post(std::string url, const WebForm& form);

    WebRequest(Private, WebMethod method, std::string url, std::string body);
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Settings, read by Send.
    /// Seconds the whole request may take; 0 is no limit.
    int timeout = 0;
    /// Seconds to wait for the connection (and TLS handshake) to be made.
    int connectTimeout = 10;
    /// Send "Expect: 100-continue" with a body and wait for the server's go-ahead; off removes the header.
    bool useHttpContinue = true;
    /// Send the body with "Transfer-Encoding: chunked" instead of a Content-Length.
    bool chunkedTransfer = false;
    /// The longest answer body taken; a longer one ends the request with an error saying so (a server
    /// that streams without end must not take the game's memory).
    size_t maxAnswerBytes = kDefaultMaxAnswerBytes;
    static constexpr size_t kDefaultMaxAnswerBytes = 4u << 20;

    /// Starts the transfer. A request is sent once; sending again is a programming mistake.
    void Send();
    /// Stops a request in flight: it is done with the error "Request aborted" and Completed is raised.
    void Abort();

    bool IsSent() const { return sent_; }
    bool IsDone() const { return done_; }
    /// Done with a response from the server (of any HTTP status) and no transport error.
    bool HasResponse() const { return done_ && error_.empty() && status_ != 0; }
    /// The HTTP status of the response, 0 before it or when none came.
    long ResponseCode() const { return status_; }
    /// The transport error text (connection, TLS, timeout, abort); empty on success. HTTP error statuses
    /// are responses, not transport errors.
    const std::string& Error() const { return error_; }
    /// The response body received so far.
    const std::string& Text() const { return text_; }
    const std::string& Url() const { return url_; }
    WebMethod Method() const { return method_; }

    /// Raised once on the main thread (inside WebRequests::Poll, or inside Abort) when the request is done.
    /// Handlers may drop the last reference to the request; it lives until the raise ends.
    Event<WebRequest&> Completed;

private:
    friend class WebRequests;
    static size_t OnData(char* data, size_t size, size_t count, void* self);
    bool Configure();
    /// `result` is the transfer's CURLcode.
    void Finish(int result);
    void Complete();
    void Release();

    WebMethod method_;
    std::string url_;
    std::string body_;
    void* easy_ = nullptr;  // the CURL easy handle
    curl_slist* headers_ = nullptr;
    std::shared_ptr<const std::string> caBlob_;
    bool sent_ = false;
    bool done_ = false;
    bool inMulti_ = false;
    bool answerTooLong_ = false;
    long status_ = 0;
    std::string error_;
    std::string text_;
    static constexpr size_t kErrorSize = 256;  // CURL_ERROR_SIZE, checked where curl.h is seen
    char errorBuffer_[kErrorSize] = {};
};

}  // namespace engine
