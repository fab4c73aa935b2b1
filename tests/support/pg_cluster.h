#pragma once
// A throwaway PostgreSQL cluster for the tests of one process: started by scripts/pg-scratch on first use
// (in a scratch folder, reached through its socket only) and stopped when the process ends. Every test
// takes a fresh database of its own, so shuffled tests never see each other's rows.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "server/store/database.h"
#include "support/temp_dir.h"

namespace testing_support {

class PgCluster {
public:
    /// The process's cluster; throws std::runtime_error (with the script's reason) when it cannot start.
    static PgCluster& Shared() {
        static std::unique_ptr<PgCluster> cluster(new PgCluster());
        return *cluster;
    }

    ~PgCluster() {
        Script("stop", dir_);
        std::filesystem::remove_all(dir_);
    }

    /// The URL of a new, empty database.
    std::string NewDatabase() {
        std::string name = fmt::format("test_{}", ++databases_);
        gmserver::Database admin(url_);
        admin.Exec(fmt::format("CREATE DATABASE {}", name).c_str());
        return fmt::format("postgresql://gm@/{}?host={}&port=5432", name, dir_.string());
    }

    /// A fast shutdown and start: every open connection is cut, as when a studio restarts its database.
    void Restart() { Script("restart", dir_); }

private:
    PgCluster() {
        StopOrphans();
        dir_ = MakeTempDir("pg");
        if (dir_.empty()) throw std::runtime_error("no scratch folder for PostgreSQL");
        std::ofstream(dir_ / "owner") << ::getpid() << "\n";
        url_ = Script("start", dir_, " --fast");
        if (url_.empty()) throw std::runtime_error("scripts/pg-scratch could not start PostgreSQL");
    }

    // A test process that crashed or was killed never stopped its cluster; the next one does.
    static void StopOrphans() {
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), error)) {
            if (!entry.path().filename().string().starts_with("pg-")) continue;
            pid_t owner = 0;
            if (!(std::ifstream(entry.path() / "owner") >> owner) || owner <= 0) continue;
            if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
            Script("stop", entry.path());
            std::filesystem::remove_all(entry.path(), error);
        }
    }

    static std::string Script(const char* command, const std::filesystem::path& dir, const char* extra = "") {
        std::string line =
            fmt::format("'{}/scripts/pg-scratch' {} '{}'{}", BUMPA_SOURCE_DIR, command, dir.string(), extra);
        FILE* pipe = ::popen(line.c_str(), "r");
        if (!pipe) return {};
        std::string out;
        char buffer[512];
        while (size_t n = ::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        if (::pclose(pipe) != 0) return {};
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    std::filesystem::path dir_;
    std::string url_;
    int databases_ = 0;
};

}  // namespace testing_support
