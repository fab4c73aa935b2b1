#pragma once
// An HTTPS peer in front of the real local GM server that passes requests on, or, as a test scripts it per
// path, fails them: a status with a readable code, a stall past the client's timeout, a garbage body, code
// -1, or an answer held until the peer stops. It can be stopped and started again on the same port (the
// server going away and coming back).
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "server/client_settings.h"
#include "server/gm_server.h"

namespace gmtest {

enum class Fault {
    Forward,
    /// 500 with a readable, non-success code.
    Status500,
    /// 400 with a readable refusal: the request is malformed and will not get better.
    Status400,
    /// Answers only after `stallMs`, past the client's timeout.
    Stall,
    /// 200 with a body that is no JSON.
    Garbage,
    /// 200 with ServerReturnCode -1.
    CodeMinusOne,
    /// No answer until the peer stops (a client killed meanwhile never hears one).
    Hold,
};

struct FaultPlan {
    Fault fault = Fault::Forward;
    /// Whether the real server gets the request before the fault answers (the server stored it, the
    /// answer was lost on the way back).
    bool forward = false;
};

class FaultPeer {
public:
    FaultPeer(const std::filesystem::path& serverDataDir, int serverPort)
        : serverDataDir_(serverDataDir), serverPort_(serverPort) {
        Listen(0);
    }
    ~FaultPeer() { Stop(); }

    /// The next `count` requests to /tracker/`path` get `plan`; later ones are passed on.
    void Script(const std::string& path, FaultPlan plan, int count) {
        std::lock_guard lock(mutex_);
        for (int i = 0; i < count; ++i) plans_[path].push_back(plan);
    }
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            changed_.notify_all();
        }
        if (server_) server_->stop();
        if (thread_.joinable()) thread_.join();
        server_.reset();
    }
    /// Listens again on the same port.
    void Restart() { Listen(port_); }
    /// Faults scripted and not yet used.
    int Queued() {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& [path, plans] : plans_) n += static_cast<int>(plans.size());
        return n;
    }
    int Seen(const std::string& path) {
        std::lock_guard lock(mutex_);
        return seen_[path];
    }
    /// Waits (wall clock) until `count` requests to `path` arrived.
    bool WaitSeen(const std::string& path, int count, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return seen_[path] >= count; });
    }
    std::string TrackerUrl() const { return "https://127.0.0.1:" + std::to_string(port_) + "/tracker"; }
    int stallMs = 1500;

private:
    void Listen(int port) {
        auto tls = std::filesystem::path(serverDataDir_) / "tls";
        server_ = std::make_unique<httplib::SSLServer>((tls / "server.pem").c_str(),
                                                       (tls / "server-key.pem").c_str());
        server_->set_socket_options([](socket_t sock) {
            int yes = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        server_->set_keep_alive_max_count(1);
        server_->Post(R"(/tracker/([A-Za-z]+))",
                      [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); });
        {
            std::lock_guard lock(mutex_);
            stopping_ = false;
        }
        port_ = port == 0 ? server_->bind_to_any_port("127.0.0.1")
                          : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void Answer(const httplib::Request& req, httplib::Response& res) {
        std::string path = req.matches[1].str();
        FaultPlan plan;
        {
            std::lock_guard lock(mutex_);
            auto& queue = plans_[path];
            if (!queue.empty()) {
                plan = queue.front();
                queue.pop_front();
            }
        }
        if (plan.fault == Fault::Forward || plan.forward) Forward(req, res);
        switch (plan.fault) {
            case Fault::Forward:
                break;
            case Fault::Status500:
                res.status = 500;
                res.set_content(R"({"ServerReturnCode":5,"error":"scripted failure"})", "application/json");
                break;
            case Fault::Status400:
                res.status = 400;
                res.set_content(R"({"ServerReturnCode":2,"error":"scripted refusal"})", "application/json");
                break;
            case Fault::Stall:
                std::this_thread::sleep_for(std::chrono::milliseconds(stallMs));
                break;
            case Fault::Garbage:
                res.status = 200;
                res.set_content("<html>proxy error", "text/html");
                break;
            case Fault::CodeMinusOne:
                res.status = 200;
                res.set_content(R"({"ServerReturnCode":-1})", "application/json");
                break;
            case Fault::Hold: {
                Note(path);
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stopping_; });
                res.status = 500;
                return;
            }
        }
        Note(path);
    }

    void Note(const std::string& path) {
        std::lock_guard lock(mutex_);
        ++seen_[path];
        changed_.notify_all();
    }

    void Forward(const httplib::Request& req, httplib::Response& res) {
        httplib::SSLClient client("127.0.0.1", serverPort_);
        client.set_ca_cert_path((serverDataDir_ / "tls" / "ca.pem").c_str());
        client.enable_server_certificate_verification(true);
        auto result = client.Post(req.path.c_str(), req.body, req.get_header_value("Content-Type").c_str());
        if (!result) {
            res.status = 502;
            return;
        }
        res.status = result->status;
        res.set_content(result->body, "application/json");
    }

    std::filesystem::path serverDataDir_;
    int serverPort_ = 0;
    int port_ = 0;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::map<std::string, std::deque<FaultPlan>> plans_;
    std::map<std::string, int> seen_;
};

}  // namespace gmtest
