#pragma once
// A request the dashboard refuses: the HTTP status and a message for the page (never a secret).
#include <stdexcept>
#include <string>

namespace gmserver {

class DashboardError : public std::runtime_error {
public:
    DashboardError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
    int Status() const { return status_; }

private:
    int status_;
};

}  // namespace gmserver
