// gm-load: N simulated players against a GM server (or a balancer in front of several) on this machine,
// for S seconds; then the requests per second, the latency, the errors, and what the store holds against
// what was acknowledged.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "server/load/load_player.h"
#include "server/load/store_check.h"

namespace {

using Clock = std::chrono::steady_clock;

// Expects ascending values and p as a fraction. The index is p times the size, rounded down: 10
// values at 0.50 give index 5, the sixth smallest. The cap keeps p = 1 inside the vector, and the
// empty case returns first because size() - 1 would wrap.
double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * static_cast<double>(sorted.size())))];
}

// The colon belongs to the prefix, so a longer host name that merely begins the same way does not
// pass, nor does a URL without a port.
bool IsLoopback(const std::string& url) {
    return url.starts_with("https://127.0.0.1:") || url.starts_with("https://localhost:");
}

}  // namespace

// Exits with 2 for unusable settings, 1 when something stayed unacknowledged or the store
// disagrees or cannot be read, and 0 otherwise.
int main(int argc, char** argv) {
    CLI::App app{"Plays simulated players through the GM protocol against a server on this machine."};
    std::string config, url, database;
    int players = 16, seconds = 10, threads = 0;
    uint32_t seed = 1;
    app.add_option("--gm-config", config, "The game's client-gm.json (game id, secret key, CA file, URL)")
        ->required();
    app.add_option("--url", url, "The tracker URL, when not the one in --gm-config (127.0.0.1 only)");
    app.add_option("--players", players, "Simulated players")
        ->check(CLI::Range(1, 5000))
        ->capture_default_str();
    app.add_option("--seconds", seconds, "How long they play")
        ->check(CLI::Range(1, 3600))
        ->capture_default_str();
    app.add_option("--threads", threads, "Players played at once (default: all, at most 64)")
        ->check(CLI::Range(1, 256));
    app.add_option("--seed", seed, "Makes the players' choices repeatable")->capture_default_str();
    app.add_option("--database", database,
                   "The store the servers write (SQLite file or postgresql:// URL), compared at the end");
    CLI11_PARSE(app, argc, argv);

    auto settings = gmserver::ReadClientSettings(config);
    if (!settings) {
        fmt::print(stderr, "gm-load: {} is not a client-gm.json\n", config);
        return 2;
    }
    // Replaces the address only; the game id, secret key and CA file still come from the config.
    // The loopback test follows, so it covers both sources of the URL.
    if (!url.empty()) settings->url = url;
    if (!IsLoopback(settings->url)) {
        fmt::print(stderr, "gm-load: plays against this machine only (https://127.0.0.1:PORT/tracker)\n");
        return 2;
    }
    if (threads == 0) threads = std::min(players, 64);
    // A server killed mid-answer leaves a socket that TLS still writes to; that must fail the request,
    // not end the process.
    std::signal(SIGPIPE, SIG_IGN);

    // Device ids of their own per run, so that runs on one store never share a player.
    int64_t run =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::vector<std::unique_ptr<gmload::LoadPlayer>> all;
    for (int i = 0; i < players; ++i) {
        std::string source = fmt::format("127.1.{}.{}", i / 250, i % 250 + 1);
        // The factor is larger than the 5000 players allowed, so neighbouring seeds share no
        // generator seed: seed 1 covers 7919 to 12918 at most, and seed 2 starts at 15838.
        all.push_back(std::make_unique<gmload::LoadPlayer>(*settings,
                                                           fmt::format("load-{}-{}-{}", run, seed, i), source,
                                                           seed * 7919u + static_cast<uint32_t>(i)));
    }

    // One slot per thread, sized before the threads start, so workers write without a lock and
    // their references stay valid.
    std::vector<gmload::RequestStats> stats(static_cast<size_t>(threads));
    auto start = Clock::now();
    auto end = start + std::chrono::seconds(seconds);
    // After the time is up, what is still unacknowledged is sent until it is, as the game would.
    auto drainEnd = end + std::chrono::seconds(30);
    std::atomic<int64_t> stillPending{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            auto& mine = stats[static_cast<size_t>(t)];
            for (;;) {
                // Read once per round: a round begun just before the end still lets its later
                // players start new requests.
                auto now = Clock::now();
                bool playing = now < end, any = false;
                // Thread t takes players t, t + threads and so on; with 5 players and 2 threads
                // that is 0, 2, 4 and 1, 3. No player is shared, which matters because LoadPlayer
                // has no locking.
                for (size_t i = static_cast<size_t>(t); i < all.size(); i += static_cast<size_t>(threads)) {
                    // After the end, only a waiting request is still sent. Once it is accepted the
                    // player rests, so a session batch accepted last may remain unconfirmed.
                    if (!playing && !all[i]->HasPending()) continue;
                    any = true;
                    // Pauses after a failure so that an unreachable server is not hit in a tight
                    // loop; the thread's other players wait too.
                    if (!all[i]->Step(mine)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                // Tested after a whole round, so slow requests can carry a worker past drainEnd.
                if ((!playing && !any) || Clock::now() >= drainEnd) break;
            }
            for (size_t i = static_cast<size_t>(t); i < all.size(); i += static_cast<size_t>(threads))
                if (all[i]->HasPending()) ++stillPending;
        });
    }
    // The statistics and the players' books are read without locks below, which is sound only once
    // the workers have ended.
    for (auto& worker : workers) worker.join();
    // Includes the time spent draining, and latency.size() counts resends, so the printed rate is
    // of attempts over the whole run.
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    std::vector<double> latency;
    int64_t errors = 0;
    for (const auto& s : stats) {
        latency.insert(latency.end(), s.latencyMs.begin(), s.latencyMs.end());
        errors += s.errors;
    }
    std::sort(latency.begin(), latency.end());
    fmt::print(
        "gm-load: {} players, {:.1f} s, {} requests, {:.0f} requests/s, latency p50 {:.1f} ms, p95 {:.1f} "
        "ms, "
        "p99 {:.1f} ms, {} errors (sent again), {} never acknowledged\n",
        players, elapsed, latency.size(), static_cast<double>(latency.size()) / elapsed,
        Percentile(latency, 0.50), Percentile(latency, 0.95), Percentile(latency, 0.99), errors,
        stillPending.load());
    if (database.empty()) return stillPending > 0 ? 1 : 0;

    std::vector<gmload::Acknowledged> done;
    for (const auto& player : all) done.push_back(player->Done());
    try {
        gmserver::Database db(database);
        gmload::StoreCheck check = gmload::CompareWithStore(db, settings->gameId, done);
        fmt::print("gm-load: {}\n", check.summary);
        return check.lost > 0 || check.duplicated > 0 || stillPending > 0 ? 1 : 0;
    } catch (const std::exception& error) {
        fmt::print(stderr, "gm-load: cannot read the store: {}\n", error.what());
        return 1;
    }
}
