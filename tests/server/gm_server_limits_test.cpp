// The server under slow, idle, crowded and oversized clients. Every client here talks to 127.0.0.1 (from
// several loopback source addresses), is bounded in number and closes by itself.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include <fmt/format.h>

#include "tests/server/gm_server_fixture.h"

namespace gmserver::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

/// A raw TCP connection to the server from the loopback address `from` (127.0.0.x).
class RawClient {
public:
    // Failure is only recorded in connected_, so a test has to ask Connected(). Success says
    // little about the server: the kernel completes a TCP connection from the listen queue, even
    // before the server accepts it.
    RawClient(int port, const char* from = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        // Binding before connecting fixes the source address the server sees. The local port stays
        // 0 from the zeroed struct, so the system chooses one.
        connected_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                     ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
    }
    ~RawClient() { ::close(fd_); }
    // The object owns its descriptor, and a copy would close it a second time.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return connected_; }
    int Fd() const { return fd_; }
    /// The first byte of a TLS handshake record; the rest never comes (or comes slowly).
    bool SendByte() { return ::send(fd_, "\x16", 1, MSG_NOSIGNAL) == 1; }
    /// Whether the server ended the connection within `within`.
    bool ClosedByServer(std::chrono::milliseconds within) {
        // Waits in steps of at most 50 ms. Bytes the server sends first, such as a TLS alert, are
        // read and dropped, since unread data would hide the end of the connection behind it.
        auto until = Clock::now() + within;
        while (Clock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                char buffer[256];
                ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
                // 0 is an orderly close and a negative result an error such as a reset; both count
                // as ended.
                if (n <= 0) return true;
            }
        }
        return false;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

/// A TLS connection that writes raw bytes, as a client that pipelines or misbehaves would.
class RawTlsClient {
public:
    RawTlsClient(int port, const std::string& caFile) : socket_(port) {
        ctx_ = SSL_CTX_new(TLS_client_method());
        SSL_CTX_load_verify_locations(ctx_, caFile.c_str(), nullptr);
        SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
        ssl_ = SSL_new(ctx_);
        SSL_set_fd(ssl_, socket_.Fd());
        // The TLS handshake is tried only over an established TCP connection, and with
        // SSL_VERIFY_PEER it fails if the certificate does not chain to caFile.
        connected_ = socket_.Connected() && SSL_connect(ssl_) == 1;
    }
    // SSL_set_fd leaves the descriptor with its owner, so SSL_free does not close it. The member
    // socket_ does that after this body has run.
    ~RawTlsClient() {
        SSL_free(ssl_);
        SSL_CTX_free(ctx_);
    }
    bool Connected() const { return connected_; }
    // On this blocking socket SSL_write returns once all bytes are written or an error occurs, so
    // a smaller result is a failure.
    bool Send(const std::string& bytes) {
        return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) ==
               static_cast<int>(bytes.size());
    }
    /// What arrives until the server closes the connection (5 s at most).
    std::string Receive() {
        std::string got;
        auto until = Clock::now() + 5s;
        while (Clock::now() < until) {
            pollfd p{socket_.Fd(), POLLIN, 0};
            // Bytes OpenSSL has already decrypted no longer show up in poll. Without the
            // SSL_pending check the loop could wait on a quiet socket while part of the answer
            // lies in the buffer.
            if (SSL_pending(ssl_) == 0 && ::poll(&p, 1, 100) <= 0) continue;
            char buffer[16384];
            int n = SSL_read(ssl_, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }
    // The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
    // twice in "aaa".
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

private:
    RawClient socket_;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    bool connected_ = false;
};

class GmServerLimitsTest : public GmServerFixture {
protected:
    // Like StartServer, but the limits are set before Start. It passes no log callback and ignores
    // database_ and admin_, so LogLines() stays empty and the store is the data folder's SQLite
    // file.
    void StartWith(ConnectionLimits limits) {
        server_.reset();
        server_ = std::make_unique<GmServer>(GmServerOptions{dataDir_, 0, nullptr});
        server_->SetConnectionLimits(limits);
        server_->Start();
        settings_ = *ReadClientSettings(server_->ClientSettingsPath());
    }
    /// Valid requests answered within a second each while the crowd stays.
    void ExpectAnsweredPromptly(int requests) {
        for (int i = 0; i < requests; ++i) {
            // A new client for each request means a new connection and handshake, so the request
            // has to win a worker from the crowd each time.
            auto client = Client();
            // Longer than the 1 s allowed below, so that a late answer fails as too slow and not
            // as a transport error.
            client->set_read_timeout(2, 0);
            auto start = Clock::now();
            auto result =
                client->Post("/tracker/initialize", InitializeFields("device-" + std::to_string(i)));
            ASSERT_TRUE(result) << httplib::to_string(result.error());
            EXPECT_EQ(result->status, 200);
            EXPECT_LT(Clock::now() - start, 1s);
        }
    }
};

TEST_F(GmServerLimitsTest, SlowAndIdleClientsLeaveValidRequestsAnswered) {
    StartWith({});
    // Holds the connections open until the test ends. The pointers are needed because RawClient
    // can be neither copied nor moved.
    std::vector<std::unique_ptr<RawClient>> crowd;
    // 100 idle connections that never send anything, and 50 that start a handshake and stall, each from
    // its own address so that only the size of the worker pool and the deadlines hold them back.
    for (int i = 0; i < 100; ++i) crowd.push_back(std::make_unique<RawClient>(server_->Port()));
    for (int i = 0; i < 50; ++i) {
        std::string from = "127.0.0." + std::to_string(2 + i);
        crowd.push_back(std::make_unique<RawClient>(server_->Port(), from.c_str()));
        ASSERT_TRUE(crowd.back()->Connected());
        ASSERT_TRUE(crowd.back()->SendByte());
    }
    std::this_thread::sleep_for(200ms);  // the stalled handshakes now hold their workers
    ExpectAnsweredPromptly(5);
}

TEST_F(GmServerLimitsTest, DeadlinesAndThePerAddressCapEndStalledConnections) {
    ConnectionLimits limits;
    limits.perAddress = 2;
    // The two deadlines catch different clients: the first ends "idle", which never sends a byte,
    // the second ends "stalled", which has sent one but never completes a request.
    limits.firstByteDeadline = 300ms;
    limits.requestDeadline = 600ms;
    StartWith(limits);

    RawClient idle(server_->Port());
    RawClient stalled(server_->Port(), "127.0.0.7");
    RawClient second(server_->Port(), "127.0.0.7");
    RawClient third(server_->Port(), "127.0.0.7");
    ASSERT_TRUE(stalled.SendByte() && second.SendByte() && third.SendByte());
    EXPECT_TRUE(third.ClosedByServer(1000ms)) << "a third connection of one address is refused";
    ExpectAnsweredPromptly(1);  // another address is still served

    // A client sending a byte now and then never ends its handshake: the deadline ends it anyway.
    auto start = Clock::now();
    bool closed = false;
    // A byte goes out about every 100 ms. A deadline that restarted with each byte would never
    // pass, and the loop would run into its own bound of 3 s. The result of SendByte is ignored
    // because it may fail once the server has closed.
    while (!closed && Clock::now() - start < 3s) {
        stalled.SendByte();
        closed = stalled.ClosedByServer(100ms);
    }
    EXPECT_TRUE(closed);
    EXPECT_TRUE(idle.ClosedByServer(1000ms)) << "a silent connection is closed after its deadline";
}

TEST_F(GmServerLimitsTest, PipelinedRequestsAreAnsweredInOrderAndAnOversizedHeadGets431) {
    StartWith({});
    // Writes the request out by hand so that several can share one write. Content-Length has to
    // match the body exactly, as it alone tells the server where the next request begins.
    auto request = [&](const std::string& device, const std::string& extraHeaders = "") {
        std::string body = httplib::detail::params_to_query_str(InitializeFields(device));
        return fmt::format(
            "POST /tracker/initialize HTTP/1.1\r\nHost: 127.0.0.1\r\n{}Content-Type: "
            "application/x-www-form-urlencoded\r\nContent-Length: {}\r\n\r\n{}",
            extraHeaders, body.size(), body);
    };
    {
        RawTlsClient client(server_->Port(), settings_.caFile);
        ASSERT_TRUE(client.Connected());
        // All three go out before an answer is read. Only the last asks for a close, which ends
        // Receive; without it Receive would wait out its 5 s.
        ASSERT_TRUE(
            client.Send(request("pipe-1") + request("pipe-2") + request("pipe-3", "Connection: close\r\n")));
        std::string got = client.Receive();
        EXPECT_EQ(RawTlsClient::Count(got, "HTTP/1.1 200"), 3u) << got;
        // Each new device gets the next player id, so the answers' ids show their order.
        std::vector<int64_t> ids;
        // The searched text "playerId": is 11 characters long with its quotes and colon, so at +
        // 11 is the first digit, and stoll stops at the first character after the number.
        for (size_t at = got.find("\"playerId\":"); at != std::string::npos;
             at = got.find("\"playerId\":", at + 1))
            ids.push_back(std::stoll(got.substr(at + 11)));
        ASSERT_EQ(ids.size(), 3u) << got;
        EXPECT_LT(ids[0], ids[1]);
        EXPECT_LT(ids[1], ids[2]);
    }
    // The two heads are too large in different ways: 200 lines of 5 bytes are only 1000 bytes but
    // many headers, while the other is a single header of more than 20000 bytes.
    std::string manyLines;
    for (int i = 0; i < 200; ++i) manyLines += "a:b\r\n";
    for (const std::string& head : {manyLines, "X-Long: " + std::string(20000, 'x') + "\r\n"}) {
        RawTlsClient client(server_->Port(), settings_.caFile);
        ASSERT_TRUE(client.Connected());
        // The result is not checked, because the server may refuse the head and close before the
        // whole request is written.
        client.Send(request("head", head));
        std::string got = client.Receive();
        // rfind with position 0 looks only at the start, so this asks whether the answer begins
        // with the status line.
        EXPECT_EQ(got.rfind("HTTP/1.1 431", 0), 0u) << got.substr(0, 200);
        EXPECT_NE(got.find("\"ServerReturnCode\""), std::string::npos) << got.substr(0, 400);
    }
    ExpectAnsweredPromptly(1);
}

// A body past its path's limit is refused as it streams in, however it is sent.
TEST_F(GmServerLimitsTest, BodiesPastTheLimitAreRefusedWith413ForEveryTransferEncoding) {
    StartWith({});
    std::string body = httplib::detail::params_to_query_str(InitializeFields("d")) + "&pad=";
    // The padding counts what is already there, so the whole body, fields and "&pad=" included, is
    // 65537 bytes.
    body += std::string(64 * 1024 + 1 - body.size(), 'a');  // one byte past the limit of /initialize
    const char* type = "application/x-www-form-urlencoded";
    // Each case sends the body in its own way through the client it is given. The status is 413
    // unless a case names another, as the gzip case does with 415.
    struct Case {
        const char* name;
        std::function<httplib::Result(httplib::SSLClient&)> send;
        int status = 413;
    } cases[] = {
        {"with a length", [&](httplib::SSLClient& c) { return c.Post("/tracker/initialize", body, type); }},
        {"chunked",
         [&](httplib::SSLClient& c) {
             // The library calls this provider again and again with the offset reached so far.
             // 65537 bytes make 16 pieces of 4096 and one of a single byte; the next call finds
             // nothing left and done() ends the body.
             return c.Post(
                 "/tracker/initialize",
                 [&](size_t offset, httplib::DataSink& sink) {
                     if (offset < body.size())
                         sink.write(body.data() + offset, std::min<size_t>(4096, body.size() - offset));
                     else
                         sink.done();
                     return true;
                 },
                 type);
         }},
        // Refused before anything is inflated: the library would inflate it whole first.
        {"gzip, small on the wire",
         [&](httplib::SSLClient& c) {
             // A long run of one letter shrinks to a small fraction of its size, so a check of the
             // bytes on the wire alone would let this body through.
             c.set_compress(true);
             return c.Post("/tracker/initialize", body + std::string(512 * 1024, 'a'), type);
         },
         415},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = Client();
        auto result = c.send(*client);
        // The refusal has to reach the client as an HTTP answer; a connection that is merely cut
        // would leave no result here.
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->status, c.status);
        EXPECT_NE(json::parse(result->body, nullptr, false).value("ServerReturnCode", 0), 0);
    }
    // A body that never ends is cut soon after the limit rather than read to the end.
    size_t sent = 0;
    // This provider never calls done(), so only the server's refusal or the bound below ends the
    // upload.
    auto endless = Client()->Post(
        "/tracker/updateSessionData",
        [&](size_t, httplib::DataSink& sink) {
            static const std::string chunk(64 * 1024, 'a');
            // Returning false cancels the request on the client's side.
            if (sent > 256u * 1024 * 1024) return false;  // the test's own bound
            sent += chunk.size();
            return sink.write(chunk.data(), chunk.size());
        },
        type);
    // Both endings are accepted: the client may read the 413, or see its write fail because the
    // server closed first. The check on "sent" holds in either case.
    if (endless) {
        EXPECT_EQ(endless->status, 413);
    }
    // "sent" counts what was handed to the library, including data still in socket buffers. 64 MiB
    // leaves ample room for that and lies well below the 256 MiB at which the test itself gives
    // up.
    EXPECT_LT(sent, 64u * 1024 * 1024) << "the server kept reading";

    // Other methods and paths are answered without reading their bodies at all.
    auto client = Client();
    std::string form = httplib::detail::params_to_query_str(InitializeFields("d"));
    // A known path with the wrong method gives 405, an unknown path 404. The two requests go
    // through one client, so the first refusal must not keep the second from being answered.
    auto put = client->Put("/tracker/initialize", form, type);
    ASSERT_TRUE(put);
    EXPECT_EQ(put->status, 405);
    auto other = client->Post("/elsewhere", form, type);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 404);
    ExpectAnsweredPromptly(1);
}

// The largest request each path takes by its own field limits must fit in that path's body limit,
// URL-encoding included.
TEST_F(GmServerLimitsTest, TheLargestLegalRequestOfEachPathIsAccepted) {
    // Sizes are what this is about: a slow, loaded machine (sanitizers, a busy CI runner) must not turn a
    // megabyte upload into a deadline case.
    ConnectionLimits generous;
    generous.requestDeadline = std::chrono::seconds(120);
    generous.ioTimeout = std::chrono::seconds(60);
    StartWith(generous);
    int64_t player = Initialize("device-a");
    // Adds the player made above to the common fields; the endpoints that take a player need its
    // id next to the key and game id.
    auto withPlayer = [&](httplib::Params more) {
        httplib::Params fields = Common();
        fields.insert({"playerId", std::to_string(player)});
        fields.insert(more.begin(), more.end());
        return fields;
    };
    std::string longKey(256, 'k');
    // 250 letters and six digits make 256 characters, and the digits keep the keys distinct:
    // key(42) ends in 000042.
    auto key = [&](int i) { return longKey.substr(0, 256 - 6) + fmt::format("{:06}", i); };
    json progress = json::array();
    json entries = json::array();
    std::string keys;
    for (int i = 0; i < 10000; ++i) {
        progress.push_back(
            json{{"stepName", key(i)}, {"stepCount", 1}, {"stepDuration", 1000000}, {"status", 1}});
        entries.push_back(
            json{{"k", key(i)}, {"d", 1000000}, {"i", R"({"admob_rewarded":3,"admob_banner":12})"}});
        // Joined by commas, 10000 keys of 256 characters make 2,569,999 characters, even before
        // URL encoding.
        keys += (i ? "," : "") + key(i);
    }
    httplib::Params initialize = InitializeFields(longKey);
    // Erased first, since inserting into the multimap would send deviceModel twice, and FormBody
    // refuses a repeated name.
    initialize.erase("deviceModel");
    // A quote is sent as %22, so 1024 characters take 3072 bytes on the wire. The equals signs of
    // the receipt below grow in the same way, from 65536 to 196608 bytes.
    initialize.insert({"deviceModel", std::string(1024, '"')});
    const std::vector<std::pair<std::string, httplib::Params>> cases = {
        {"initialize", initialize},
        {"payment", withPlayer({{"isSubscription", "0"},
                                {"receipt", std::string(64 * 1024, '=')},
                                {"price", "0.99"},
                                {"currency", "EUR"},
                                {"userInitiated", "1"}})},
        {"updatePlayerProgress", withPlayer({{"progress", progress.dump()}})},
        {"updateSessionData", withPlayer({{"sessionData", json{{"impressionDataList", entries}}.dump()}})},
        {"updateSessionDataSuccess",
         [&] {
             // This endpoint is called without a playerId, so the fields are built from Common()
             // in a lambda that is called on the spot.
             httplib::Params fields = Common();
             fields.insert({"keys", keys});
             return fields;
         }()},
    };
    for (const auto& [path, fields] : cases) {
        SCOPED_TRACE(path);
        auto client = Client();
        // Matches the server's request deadline above; the fixture's 5 s would give up first on a
        // slow machine.
        client->set_read_timeout(120, 0);
        auto result = client->Post(("/tracker/" + path).c_str(), fields);
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->status, 200) << result->body.substr(0, 200);
    }
}

TEST_F(GmServerLimitsTest, ASecondServerOnTheSameDataFolderRefusesToStart) {
    StartWith({});
    GmServer second(GmServerOptions{dataDir_, 0, nullptr});
    try {
        second.Start();
        ADD_FAILURE() << "the second server started";
    } catch (const std::runtime_error& error) {
        // Both servers live in this test process, so the holder's pid in the message has to be our
        // own.
        EXPECT_NE(std::string(error.what())
                      .find("is in use by another gm-server (pid " + std::to_string(::getpid())),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(ReadClientSettings(server_->ClientSettingsPath())->url, server_->TrackerUrl())
        << "client-gm.json still points at the first server";
    ExpectAnsweredPromptly(1);
    // The data folder and its files stay, so the next start shows that the lock is bound to the
    // running server and not to something left on disk.
    server_.reset();
    GmServer after(GmServerOptions{dataDir_, 0, nullptr});
    EXPECT_NO_THROW(after.Start()) << "the lock goes with the server";
}

TEST_F(GmServerLimitsTest, LoosenedSecretFilesAreMadeOwnerOnlyAgainOnStart) {
    // The first start creates the files and the folder; the server is then stopped so that the
    // next start finds the loosened modes.
    StartWith({});
    server_.reset();
    const std::filesystem::path secrets[] = {dataDir_ / "client-gm.json", dataDir_ / "tls" / "ca-key.pem",
                                             dataDir_ / "tls" / "server-key.pem", dataDir_ / "gm.sqlite"};
    for (const auto& file : secrets) ASSERT_EQ(::chmod(file.c_str(), 0644), 0) << file;
    ASSERT_EQ(::chmod(dataDir_.c_str(), 0755), 0);
    // StartServer and not StartWith, because the notes counted below need its log callback.
    StartServer();
    for (const auto& file : secrets) {
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        // The mask drops the file type bits of st_mode and leaves only the permissions.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
    }
    struct stat folder {};
    ASSERT_EQ(::stat(dataDir_.c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    int notes = 0;
    for (const auto& line : LogLines())
        if (line.find("restored owner-only access to") != std::string::npos) ++notes;
    // Four files and the data folder itself make five.
    EXPECT_EQ(notes, 5) << "one line per restored file";
}

TEST_F(GmServerLimitsTest, AFileOfTheDataFolderThatIsNoRegularFileOrNoDatabaseStopsTheStartNamingIt) {
    // "make" puts one bad entry into a fresh data folder. "expected" begins with that entry's
    // name, so that it can be joined to the folder's path below.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        std::string expected;
    } cases[] = {
        {"game.json on a device",
         [](const std::filesystem::path& d) {
             // Reading /dev/zero never reaches an end, so the server has to look at the file's
             // type before it reads the content.
             std::filesystem::create_symlink("/dev/zero", d / "game.json");
         },
         "game.json: not a regular file"},
        {"a folder for the store",
         [](const std::filesystem::path& d) { std::filesystem::create_directories(d / "gm.sqlite"); },
         "gm.sqlite: not a regular file"},
        {"a store of garbage",
         [](const std::filesystem::path& d) { std::ofstream(d / "gm.sqlite") << std::string(5000, 'x'); },
         "gm.sqlite: file is not a database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty folder, as an entry left by the previous case could stop
        // the start for the wrong reason. That case's server is already gone, being local to the
        // loop body.
        std::filesystem::remove_all(dataDir_);
        std::filesystem::create_directories(dataDir_);
        c.make(dataDir_);
        GmServer server(GmServerOptions{dataDir_, 0, nullptr});
        try {
            server.Start();
            ADD_FAILURE() << "started";
        } catch (const std::runtime_error& error) {
            // Joining with / puts the folder in front of the expected text, so the message must
            // give the full path, followed by a colon and the reason.
            EXPECT_NE(std::string(error.what()).find((dataDir_ / c.expected).string()), std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
}  // namespace gmserver::testing
