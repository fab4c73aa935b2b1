#include "server/store/database.h"

#include <algorithm>

#include "server/store/pg_connection.h"
#include "server/store/sqlite_connection.h"

namespace gmserver {

bool IsPostgresUrl(std::string_view location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

namespace {

// Enough for the requests one server serves at once to rarely wait; a few servers on one PostgreSQL
// stay well below its 100 connections by default.
constexpr size_t kPostgresConnections = 8;

// The lease this thread holds. A thread takes one lease at a time: no store call makes another.
struct Lease {
    const Database* owner = nullptr;
    Connection* connection = nullptr;
};
thread_local Lease tLease;

}  // namespace

Database::Database(const std::string& location) : location_(location) {
    bool postgres = IsPostgresUrl(location);
    capacity_ = postgres ? kPostgresConnections : 1;
    // Never reallocated, so that the first connection stays where a thread without a lease finds it.
    connections_.reserve(capacity_);
    connections_.push_back(postgres ? OpenPostgres(location) : OpenSqlite(location));
    idle_.push_back(connections_.back().get());
}

std::string Database::Name() const {
    size_t scheme = location_.find("://");
    size_t at = location_.find('@');
    if (scheme == std::string::npos || at == std::string::npos || at < scheme) return location_;
    return location_.substr(0, scheme + 3) + location_.substr(at + 1);
}

Database::Database(std::unique_ptr<Connection> connection) {
    connections_.push_back(std::move(connection));
    idle_.push_back(connections_.back().get());
}

Database::~Database() = default;

void Database::lock() {
    std::unique_lock lock(mutex_);
    returned_.wait(lock, [this] { return !idle_.empty() || connections_.size() < capacity_; });
    Connection* connection = nullptr;
    if (!idle_.empty()) {
        connection = idle_.back();
        idle_.pop_back();
    } else {
        connections_.push_back(nullptr);  // holds the place while the connection opens
        lock.unlock();
        std::unique_ptr<Connection> opened;
        try {
            opened = OpenPostgres(location_);
        } catch (...) {
            lock.lock();
            std::erase(connections_, nullptr);
            returned_.notify_one();
            throw;
        }
        lock.lock();
        connection = opened.get();
        *std::find(connections_.begin(), connections_.end(), nullptr) = std::move(opened);
    }
    tLease = {this, connection};
}

void Database::unlock() {
    Connection* connection = tLease.connection;
    tLease = {};
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(connection);
    }
    returned_.notify_one();
}

Connection& Database::Current() {
    if (tLease.owner == this) return *tLease.connection;
    return *connections_.front();
}

}  // namespace gmserver
