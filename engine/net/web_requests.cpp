/*
 * Keeps one process-wide libcurl multi handle together with the CA data that requests trust, both
 * in a Runner reached through R(). Start puts a request's easy handle into the multi handle, Poll
 * moves the transfers on and finishes those libcurl reports as done, and Stop takes a handle out
 * again. A change of trust settings rebuilds one joined PEM text, which ApplyTrust hands to a
 * transfer. Nothing here takes a lock, so the calls belong on one thread.
 */
#include "engine/net/web_requests.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "engine/core/bounded_file.h"
#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/net/web_request.h"

namespace engine {

namespace {

struct Runner {
    Runner() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
    }

    CURLM* multi = nullptr;
    // Plain pointers that own nothing: Start adds them and Stop erases them. A request must be
    // stopped before it is destroyed, or AbortAll would call shared_from_this on a dead object.
    std::vector<WebRequest*> active;
    // Reused every poll so that a frame without completions allocates nothing.
    std::vector<std::pair<std::shared_ptr<WebRequest>, CURLcode>> finished;
    // Weak references, so a request dropped before the next Poll is skipped instead of being kept
    // alive.
    std::vector<std::weak_ptr<WebRequest>> deferred;
    bool polling = false;

    std::filesystem::path bundle;
    std::filesystem::path extraFile;
    std::string extraPem;
    // Null while no extra PEM is set. A rebuild replaces the string and never edits it, so
    // transfers that still hold the old one keep valid bytes.
    std::shared_ptr<const std::string> blob;
};

Runner& R() {
    // Never destroyed: a request held by some static may be released after every other static is gone.
    static Runner* runner = new Runner;
    return *runner;
}

bool ReadFile(const std::filesystem::path& file, std::string& out, std::string& error) {
    auto text = ReadBoundedFile(file, file_limits::kCertificates, error);
    if (!text) return false;
    out = std::move(*text);
    return true;
}

// With no extra PEM there is nothing to join, and ApplyTrust falls back to the bundle path.
// Otherwise an unreadable bundle only costs a warning, and the blob then holds the extra
// certificates alone.
void RebuildBlob(Runner& r) {
    if (r.extraPem.empty()) {
        r.blob.reset();
        return;
    }
    std::filesystem::path bundle = r.bundle;
    if (bundle.empty()) {
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        if (info && info->cainfo) bundle = info->cainfo;
    }
    std::string pem;
    std::string error;
    if (!bundle.empty() && !ReadFile(bundle, pem, error))
        Log::Warning(
            fmt::format("The CA bundle could not be read ({}); trusting only the extra CA file and the "
                        "system's CA folder",
                        error));
    // Keeps the last line of a bundle without a final line break from running into the first line
    // of the extra file.
    pem += '\n';
    pem += r.extraPem;
    r.blob = std::make_shared<const std::string>(std::move(pem));
}

// The trust a fresh process has: the system's bundle, no extra file. Requests die with their runtime.
void ResetTrust() {
    Runner& r = R();
    r.bundle.clear();
    r.extraFile.clear();
    r.extraPem.clear();
    RebuildBlob(r);
}
const bool kRegistered = ProcessState::Register(&ResetTrust);

}  // namespace

void WebRequests::Poll() {
    Runner& r = R();
    // A nested run would add to and clear `finished` while the outer loop is still walking it.
    if (r.polling) return;  // a completion handler polling again
    r.polling = true;

    int running = 0;
    curl_multi_perform(r.multi, &running);
    int left = 0;
    // Results are copied out before any handler runs, because a CURLMsg does not outlive the
    // removal of its handle.
    while (CURLMsg* msg = curl_multi_info_read(r.multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        char* owner = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &owner);
        if (owner)
            r.finished.emplace_back(reinterpret_cast<WebRequest*>(owner)->shared_from_this(),
                                    msg->data.result);
    }
    // Handlers may abort or release other requests; each one here is kept alive until all are raised.
    for (auto& [request, result] : r.finished)
        if (!request->done_) request->Finish(result);
    r.finished.clear();

    if (!r.deferred.empty()) {
        // The list is moved out first, so a request deferred by a handler waits for the next Poll
        // instead of growing the vector being walked.
        auto deferred = std::move(r.deferred);
        r.deferred.clear();
        for (auto& weak : deferred)
            if (auto request = weak.lock(); request && !request->done_) request->Complete();
    }
    r.polling = false;
}

int WebRequests::ActiveCount() {
    return static_cast<int>(R().active.size());
}

void WebRequests::AbortAll() {
    // Strong references in a separate list let handlers drop requests or send new ones without
    // upsetting the loop. Requests sent by a handler meanwhile are not aborted by this pass.
    std::vector<std::shared_ptr<WebRequest>> all;
    for (WebRequest* request : R().active) all.push_back(request->shared_from_this());
    for (auto& request : all) request->Abort();
}

bool WebRequests::SetExtraCaFile(const std::filesystem::path& file) {
    Runner& r = R();
    if (file.empty()) {
        r.extraFile.clear();
        r.extraPem.clear();
        RebuildBlob(r);
        return true;
    }
    std::string pem;
    std::string error;
    if (!ReadFile(file, pem, error)) {
        Log::Error(fmt::format("The extra CA file could not be read: {}", error));
        return false;
    }
    if (pem.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
        Log::Error(fmt::format("The extra CA file {} holds no PEM certificate", file.string()));
        return false;
    }
    // Stored only after both checks have passed, which is what leaves the earlier setting intact
    // on failure.
    r.extraFile = file;
    r.extraPem = std::move(pem);
    RebuildBlob(r);
    Log::Info(fmt::format("Trusting the certificates in {} in addition to the system's", file.string()));
    return true;
}

void WebRequests::SetCaBundle(const std::filesystem::path& file) {
    Runner& r = R();
    r.bundle = file;
    RebuildBlob(r);
}

bool WebRequests::Start(WebRequest& request) {
    Runner& r = R();
    if (curl_multi_add_handle(r.multi, request.easy_) != CURLM_OK) return false;
    r.active.push_back(&request);
    return true;
}

void WebRequests::Stop(WebRequest& request) {
    Runner& r = R();
    curl_multi_remove_handle(r.multi, request.easy_);
    std::erase(r.active, &request);
}

void WebRequests::Defer(const std::shared_ptr<WebRequest>& request) {
    R().deferred.push_back(request);
}

void WebRequests::ApplyTrust(void* easy, std::shared_ptr<const std::string>& keep) {
    Runner& r = R();
    keep = r.blob;
    if (keep) {
        // CURL_BLOB_NOCOPY makes libcurl read straight from this string, so `keep` has to stay
        // alive and unchanged as long as the transfer may use it. With neither a blob nor a
        // bundle, libcurl's defaults stay in force.
        curl_blob blob{const_cast<char*>(keep->data()), keep->size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    } else if (!r.bundle.empty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, r.bundle.c_str());
    }
}

}  // namespace engine
