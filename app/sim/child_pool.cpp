/*
 * Keeps a bounded number of child processes going from a single thread and reports each outcome as
 * its child ends. RunChildren repeats one round: Start fills the free slots, poll waits for output
 * and Drain reads it, overdue children are killed, and those reaped go through Finish to the done
 * callback. A Running carries the child's pipes, deadline and outcome through all of this. The
 * pipes must be read in each round, since a child facing a full pipe blocks and would run into its
 * deadline.
 */
#include "app/sim/child_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>

#include "app/sim/match_result.h"

extern char** environ;

namespace app::sim {

namespace {

using Clock = std::chrono::steady_clock;

// One output stream of a child, cut into lines as it arrives.
struct Stream {
    int fd = -1;
    std::string partial;
    bool isStdout = false;
};

struct Running {
    size_t index = 0;
    pid_t pid = -1;
    Stream out, err;
    Clock::time_point started, deadline;
    ChildOutcome outcome;
    std::deque<std::string> tail;
    size_t tailLines = 0;
};

constexpr size_t kMaxLineBytes = 64 * 1024;

// The result check comes first because the line is then moved into the tail. Trimming after the
// push keeps the latest: with tailLines 2, lines a, b, c leave b and c, and with 0 none stay.
void TakeLine(Running& r, const Stream& s, std::string line) {
    if (s.isStdout && LooksLikeResultLine(line)) r.outcome.resultLines.push_back(line);
    r.tail.push_back(std::move(line));
    if (r.tail.size() > r.tailLines) r.tail.pop_front();
}

// A last line without a newline still counts, so it is taken before the descriptor goes. An fd of
// -1 then keeps the stream out of later polls.
void Close(Running& r, Stream& s) {
    if (!s.partial.empty()) TakeLine(r, s, std::move(s.partial));
    s.partial.clear();
    close(s.fd);
    s.fd = -1;
}

// Reads one chunk of what is there; false when nothing more is to be had now (or ever: at the end of the
// stream, or on an error, the stream is closed).
bool Drain(Running& r, Stream& s) {
    char buffer[16384];
    ssize_t n = read(s.fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    if (n <= 0) {
        Close(r, s);
        return false;
    }
    s.partial.append(buffer, static_cast<size_t>(n));
    size_t start = 0;
    // With "ab" held over and a chunk of "c", newline, "de", this takes "abc" and leaves "de" for
    // the next chunk to complete.
    for (size_t nl; (nl = s.partial.find('\n', start)) != std::string::npos; start = nl + 1)
        TakeLine(r, s, s.partial.substr(start, nl - start));
    s.partial.erase(0, start);
    // A line that never ends is cut rather than held without bound.
    if (s.partial.size() > kMaxLineBytes) {
        TakeLine(r, s, s.partial.substr(0, kMaxLineBytes));
        s.partial.clear();
    }
    return true;
}

// Starts the job with its output on two fresh pipes; the outcome says SpawnFailed when it could not.
std::unique_ptr<Running> Start(size_t index, const ChildJob& job) {
    auto r = std::make_unique<Running>();
    r->index = index;
    r->tailLines = job.tailLines;
    r->started = Clock::now();
    r->deadline = r->started + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(job.timeoutSeconds));
    int outPipe[2], errPipe[2];
    // Close-on-exec keeps children started later from inheriting these pipes, where a stray write
    // end would hold off the end of the stream. The dup2 copies at 1 and 2 do not carry the flag.
    if (job.argv.empty() || pipe2(outPipe, O_CLOEXEC) != 0) {
        r->outcome.end = ChildOutcome::End::SpawnFailed;
        r->outcome.status = job.argv.empty() ? EINVAL : errno;
        return r;
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        r->outcome.end = ChildOutcome::End::SpawnFailed;
        r->outcome.status = errno;
        close(outPipe[0]);
        close(outPipe[1]);
        return r;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    std::vector<char*> argv;
    for (const std::string& a : job.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The argv pointers reach into job.argv, which must stay alive through this call. An error
    // comes back as the return value, not in errno.
    int rc = posix_spawn(&r->pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its own write ends, or read would never report the end of the stream.
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        r->pid = -1;
        r->outcome.end = ChildOutcome::End::SpawnFailed;
        r->outcome.status = rc;
        return r;
    }
    r->out = {outPipe[0], {}, true};
    r->err = {errPipe[0], {}, false};
    // Finish reads until nothing is left; a blocking read would hang there if a grandchild still
    // held the write end.
    for (int fd : {r->out.fd, r->err.fd}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return r;
}

void Finish(Running& r, int waitStatus) {
    // A child killed by the pool keeps the reason Kill noted; its wait status would otherwise turn
    // that into Signalled with SIGKILL's number.
    if (r.outcome.end != ChildOutcome::End::TimedOut && r.outcome.end != ChildOutcome::End::Stopped) {
        if (WIFEXITED(waitStatus)) {
            r.outcome.end = ChildOutcome::End::Exited;
            r.outcome.status = WEXITSTATUS(waitStatus);
        } else if (WIFSIGNALED(waitStatus)) {
            r.outcome.end = ChildOutcome::End::Signalled;
            r.outcome.status = WTERMSIG(waitStatus);
        }
    }
    // The child is gone: take what it left in the pipes, without waiting for anyone else holding them.
    for (Stream* s : {&r.out, &r.err}) {
        while (s->fd >= 0 && Drain(r, *s)) {
        }
        if (s->fd >= 0) Close(r, *s);
    }
    r.outcome.tail.assign(r.tail.begin(), r.tail.end());
    r.outcome.wallSeconds = std::chrono::duration<double>(Clock::now() - r.started).count();
}

// Does not reap: the waitpid in RunChildren does that later. Until then the pid cannot be reused,
// so killing again in a later round hits no other process.
void Kill(Running& r, ChildOutcome::End why) {
    r.outcome.end = why;
    kill(r.pid, SIGKILL);
}

}  // namespace

std::string ChildOutcome::Describe(double timeoutSeconds) const {
    switch (end) {
        case End::Exited:
            return fmt::format("exited with status {}", status);
        case End::Signalled:
            return fmt::format("killed by signal {} ({})", status, strsignal(status));
        case End::TimedOut:
            return fmt::format("still running after {:g} s, killed", timeoutSeconds);
        case End::SpawnFailed:
            return fmt::format("could not be started: {}", std::strerror(status));
        case End::Stopped:
            return "stopped (the simulation was interrupted)";
    }
    return "?";
}

void RunChildren(size_t count, int jobs, const std::function<ChildJob(size_t)>& make,
                 const std::function<void(size_t, ChildOutcome)>& done, const std::function<void()>& tick,
                 const std::atomic<bool>* stop) {
    jobs = std::max(jobs, 1);
    std::vector<std::unique_ptr<Running>> running;
    size_t next = 0;
    auto stopping = [&] { return stop && stop->load(); };
    while (next < count || !running.empty()) {
        while (!stopping() && next < count && running.size() < size_t(jobs)) {
            size_t index = next++;
            auto r = Start(index, make(index));
            if (r->pid < 0) {
                done(index, std::move(r->outcome));
                continue;
            }
            running.push_back(std::move(r));
        }
        if (stopping()) {
            // Jobs not yet started are dropped without a done call. The killed ones still pass
            // through waitpid, Finish and done, so the loop goes on until running is empty.
            next = count;
            for (auto& r : running)
                if (r->outcome.end != ChildOutcome::End::TimedOut) Kill(*r, ChildOutcome::End::Stopped);
        }
        if (running.empty()) break;

        std::vector<pollfd> fds;
        std::vector<std::pair<Running*, Stream*>> owners;
        for (auto& r : running)
            for (Stream* s : {&r->out, &r->err})
                if (s->fd >= 0) {
                    fds.push_back({s->fd, POLLIN, 0});
                    owners.emplace_back(r.get(), s);
                }
        // Each ready stream gives one chunk of up to 16384 bytes a round, so a talkative child
        // cannot starve the others. If a child has closed both streams but still runs, the timeout
        // alone paces the loop.
        if (poll(fds.data(), fds.size(), 100) > 0)
            for (size_t i = 0; i < fds.size(); ++i)
                if (fds[i].revents) Drain(*owners[i].first, *owners[i].second);

        auto now = Clock::now();
        for (size_t i = 0; i < running.size();) {
            Running& r = *running[i];
            if (now > r.deadline && r.outcome.end != ChildOutcome::End::TimedOut &&
                r.outcome.end != ChildOutcome::End::Stopped)
                Kill(r, ChildOutcome::End::TimedOut);
            int status = 0;
            pid_t got = waitpid(r.pid, &status, WNOHANG);
            if (got == r.pid) {
                Finish(r, status);
                auto finished = std::move(running[i]);
                // The next entry slides into slot i, so i is not advanced. The finished child was
                // moved out first, so its outcome outlives the erase and can go to done.
                running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
                done(finished->index, std::move(finished->outcome));
                continue;
            }
            ++i;
        }
        if (tick) tick();
    }
}

}  // namespace app::sim
