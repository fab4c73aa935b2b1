#pragma once
// A request body read as it streams in, for every transfer encoding, up to a limit: the library has no
// limit for chunked bodies and a fixed one for forms.
#include <httplib.h>

#include <cstddef>
#include <string>

namespace gmserver {

/// How much of a body past its limit is still read (and dropped) before the connection is cut.
inline constexpr size_t kDrainLimit = 1024 * 1024;

enum class BodyRead {
    kComplete,
    /// Past the limit: answer 413. A body somewhat past it was read to its end, so the connection stays
    /// usable; one far past it was cut.
    kTooLarge,
    /// The client stopped sending or sent a broken encoding: answer 400.
    kBroken,
};

/// Reads the body into `body`. When the connection cannot carry another request after the answer, marks it
/// to close (ConnectionGuard::CloseAfterAnswer).
BodyRead ReadLimitedBody(const httplib::Request& req, const httplib::Response& res,
                         const httplib::ContentReader& content, size_t limit, std::string& body);

}  // namespace gmserver
