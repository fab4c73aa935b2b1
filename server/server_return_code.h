#pragma once
// The `ServerReturnCode` values of this server's answers. The client treats 0 as success; -1 tells the
// progress reporter to send the same records again later, so it marks trouble on this side only.

namespace gmserver {

inline constexpr int kSuccess = 0;
inline constexpr int kTryAgainLater = -1;
inline constexpr int kUnauthorized = 1;
inline constexpr int kMalformedRequest = 2;
inline constexpr int kUnknownPlayer = 3;
inline constexpr int kUnknownPath = 4;

}  // namespace gmserver
