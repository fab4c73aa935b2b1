/*
 * Collects a streamed body while counting what no longer fits, then sorts the outcome into
 * complete, too large or broken.
 */
#include "server/limited_body.h"

#include "server/connection_guard.h"

namespace gmserver {

BodyRead ReadLimitedBody(const httplib::Request& req, const httplib::Response& res,
                         const httplib::ContentReader& content, size_t limit, std::string& body) {
    bool tooLarge = false;
    size_t dropped = 0;
    bool cut = req.has_header("Content-Length") &&
               req.get_header_value<uint64_t>("Content-Length") > limit + kDrainLimit;
    bool complete = !cut && content([&](const char* data, size_t length) {
        // Comparing with the room left needs body.size() <= limit on entry, as the subtraction is
        // unsigned. Once a piece has not fitted, later smaller ones are dropped too, so the body
        // never has a gap.
        if (!tooLarge && length <= limit - body.size()) {
            body.append(data, length);
            return true;
        }
        tooLarge = true;
        dropped += length;
        return dropped <= kDrainLimit;
    });
    if (!complete) ConnectionGuard::CloseAfterAnswer();
    // The library answers 413 itself for a declared length past its own cap.
    if (cut || tooLarge || res.status == 413) return BodyRead::kTooLarge;
    return complete ? BodyRead::kComplete : BodyRead::kBroken;
}

}  // namespace gmserver
