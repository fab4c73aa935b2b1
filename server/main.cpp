// gm-server: the local game-management server for development and tests.
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "server/dashboard/admin_accounts.h"
#include "server/file_store.h"
#include "server/gm_server.h"
#include "server/gm_store.h"
#include "server/report.h"
#include "server/store/copy_store.h"

namespace {

// Wall-clock milliseconds since the Unix epoch, for stored timestamps; the clock can be set back,
// so do not measure durations with it.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The password is shown once, here; the store keeps only its slow hash.
int AddAdmin(const std::string& dataDir, const std::string& database, const std::string& name, bool fromStdin,
             bool ifMissing) {
    // Checked before a folder or store is touched, so a bad name leaves nothing behind. Bad input
    // returns 2, a failing store 1.
    if (auto problem = gmserver::AdminAccounts::NameProblem(name)) {
        fmt::print(stderr, "gm-server: --add-admin: {}\n", *problem);
        return 2;
    }
    try {
        std::string store = database;
        // Only the default store needs the data folder created; a path or URL given with
        // --database is passed on unchanged.
        if (store.empty()) {
            gmserver::EnsureDirectory(dataDir);
            store = (std::filesystem::path(dataDir) / "gm.sqlite").string();
        }
        gmserver::GmStore gm(store);
        // Works on the database owned by gm, so gm has to be declared first and thereby destroyed
        // last.
        gmserver::AdminAccounts accounts(gm.Db());
        // Comes before stdin is read or a password is made, so a repeated set-up script neither
        // changes the account nor prints anything.
        if (ifMissing && accounts.Exists(name)) return 0;
        std::string password;
        if (fromStdin) {
            std::getline(std::cin, password);
            // getline removes the newline but not the carriage return of a CRLF line, which would
            // otherwise become part of the password. Empty input stays empty and goes to
            // PasswordProblem.
            if (!password.empty() && password.back() == '\r') password.pop_back();
            if (auto problem = gmserver::AdminAccounts::PasswordProblem(password)) {
                fmt::print(stderr, "gm-server: --password-stdin: {}\n", *problem);
                return 2;
            }
        } else {
            password = gmserver::AdminAccounts::RandomPassword();
        }
        bool created = accounts.Set(name, password, NowMs());
        // A password from stdin is known to the caller and is not echoed; a random one has to be
        // printed, or nobody could log in with it.
        if (fromStdin) {
            fmt::print("admin {} {}\n", name, created ? "created" : "given the new password");
        } else {
            fmt::print("admin {} password: {}\n", name, password);
        }
    } catch (const std::exception& error) {
        fmt::print(stderr, "gm-server: cannot add the admin: {}\n", error.what());
        return 1;
    }
    return 0;
}

}  // namespace

// Runs one of four modes, tested in this order: copying a store, adding an admin, reporting, or
// serving until a stop signal. The first one asked for returns, so with --copy-store and --report
// together only the copy runs.
int main(int argc, char** argv) {
    CLI::App app{"Local GM server: answers the game's /tracker requests over HTTPS on 127.0.0.1."};
    gmserver::GmServerOptions options;
    std::string dataDir = "gm-data";
    app.add_option("--data-dir", dataDir, "Folder of the store, the TLS files, client-gm.json and game.json")
        ->capture_default_str();
    app.add_option("--port", options.port, "Port on 127.0.0.1; 0 picks a free one")
        ->capture_default_str()
        ->check(CLI::Range(0, 65535));
    bool quiet = false;
    app.add_flag("--quiet", quiet, "Log start-up and failures only, not every request");
    std::string database;
    app.add_option(
        "--database", database,
        "The store: an SQLite file or a postgresql:// URL (default: gm.sqlite in the data folder)");
    std::vector<std::string> copy;
    app.add_option("--copy-store", copy,
                   "Copy every row of the store FROM into the empty store TO, then exit")
        ->expected(2)
        ->type_name("FROM TO");
    bool proxyProtocol = false;
    app.add_flag("--proxy-protocol", proxyProtocol,
                 "Behind a load balancer: every connection starts with a PROXY protocol v2 header naming the "
                 "client");
    // -1 stands for no dashboard, since 0 is a valid request for a free port. The range check
    // applies to a given value, so the default passes.
    int adminPort = -1;
    app.add_option(
           "--admin-port", adminPort,
           "Serve the live-ops dashboard on this port of 127.0.0.1 (0 picks a free one); off without it")
        ->check(CLI::Range(0, 65535));
    std::string adminAssets;
    app.add_option("--admin-assets", adminAssets,
                   "Folder of the dashboard page's files (default: dashboard-assets next to gm-server)");
    std::string addAdmin;
    app.add_option("--add-admin", addAdmin,
                   "Create the dashboard account NAME (or give it a new password), print its password, exit")
        ->type_name("NAME");
    bool passwordStdin = false;
    app.add_flag("--password-stdin", passwordStdin, "With --add-admin: read the password from stdin instead");
    bool ifMissing = false;
    app.add_flag("--if-missing", ifMissing,
                 "With --add-admin: leave an existing account as it is, print nothing");
    bool report = false;
    app.add_flag("--report", report, "Print a summary per player from the data folder's store, then exit");
    CLI11_PARSE(app, argc, argv);
    if (!copy.empty()) {
        try {
            // The order of the two arguments decides the direction: the first is read, the second
            // is filled.
            gmserver::Database from(copy[0]);
            gmserver::Database to(copy[1]);
            for (const gmserver::TableCount& count : gmserver::CopyStore(from, to))
                fmt::print("{:<18} {:>10} rows\n", count.table, count.to);
            fmt::print("copied: every table holds as many rows as in the source\n");
        } catch (const std::exception& error) {
            fmt::print(stderr, "gm-server: cannot copy the store: {}\n", error.what());
            return 1;
        }
        return 0;
    }
    if (!addAdmin.empty()) return AddAdmin(dataDir, database, addAdmin, passwordStdin, ifMissing);
    if (report) {
        try {
            std::string store = database;
            if (store.empty()) {
                store = (std::filesystem::path(dataDir) / "gm.sqlite").string();
                // For the default path a missing file is reported as such instead of being opened
                // as a store. With --database the check is skipped, because the value may be a
                // URL.
                if (!std::filesystem::exists(store)) {
                    fmt::print(stderr, "gm-server: no store in {}\n", dataDir);
                    return 1;
                }
            }
            gmserver::GmStore gm(store);
            fmt::print("{}", gmserver::FormatReport(gm.PlayerSummaries()));
        } catch (const std::exception& error) {
            fmt::print(stderr, "gm-server: cannot read the store: {}\n", error.what());
            return 1;
        }
        return 0;
    }
    options.dataDir = dataDir;
    // Quiet mode recognises request lines by their "POST " or "GET " prefix, so a change to how
    // those lines begin would let them through. The flag is captured by value, so the callback
    // does not depend on main's variable.
    options.log = [quiet](std::string_view line) {
        if (quiet && (line.starts_with("POST ") || line.starts_with("GET "))) return;
        fmt::print(stderr, "gm-server: {}\n", line);
    };

    // Block the stop signals before any thread starts, so every thread inherits the mask and only the
    // sigwait below receives them; no code runs inside a signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Has to stay ahead of the server's construction and start: a thread created earlier would
    // keep the signals unblocked, and a SIGTERM delivered there would end the process without
    // Stop.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A write to a connection the client has closed then fails with an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);

    gmserver::GmServer server(options);
    server.SetDatabase(database);
    // The test is >= 0, so port 0 also turns the dashboard on.
    if (adminPort >= 0) server.EnableDashboard({adminPort, adminAssets, {}});
    // Only proxyProtocol is changed; the other limits keep their defaults. Database, dashboard and
    // limits are all set before Start.
    gmserver::ConnectionLimits limits;
    limits.proxyProtocol = proxyProtocol;
    server.SetConnectionLimits(limits);
    try {
        server.Start();
    } catch (const std::exception& error) {
        fmt::print(stderr, "gm-server: cannot start: {}\n", error.what());
        return 1;
    }
    // One line on stdout, for scripts that started the server with --port 0.
    fmt::print("{}\n", server.TrackerUrl());
    // Printed after the tracker URL, so a script that reads the first line gets the same thing
    // with or without a dashboard.
    if (server.AdminPort() > 0) fmt::print("dashboard: {}\n", server.AdminUrl());
    // Standard output to a pipe is buffered, and main now blocks; without the flush a waiting
    // script would not see the URL until the server stops.
    std::fflush(stdout);

    int received = 0;
    // Holds the main thread until one of the two signals arrives and takes it off the queue. Stop
    // then runs as ordinary code, free of the limits on signal handlers.
    sigwait(&stopSignals, &received);
    fmt::print(stderr, "gm-server: stopping ({})\n", received == SIGINT ? "SIGINT" : "SIGTERM");
    server.Stop();
    return 0;
}
