// gm-servers as a studio runs them: several on one PostgreSQL store answer alike, and behind a balancer
// that names each client in a PROXY protocol header, the per-address cap counts the named client.

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "server/proxy_header.h"
#include "server/store/database.h"
#include "support/pg_cluster.h"
#include "tests/server/balanced_connection.h"
#include "tests/server/gm_server_fixture.h"

namespace gmserver::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Runs ParseProxyHeader over whole, cut and wrong headers. A whole header gives its size, which is
// where the client's own bytes begin; a cut one is kIncomplete because more bytes could still
// finish it; a wrong one is kInvalid. In the last two states the client is empty and the size 0.
TEST(ProxyHeaderTest, NamesTheClientOfAWholeWellFormedHeaderOnly) {
    std::string v4 = ProxyV4("203.0.113.7");
    // A version 2 header: 12 signature bytes, version and command, address family, then a two-byte
    // length. 0x0024 is 36: two 16-byte addresses and two 2-byte ports, so the whole is 16 + 36 =
    // 52 bytes. The count of 16 is passed because the literal contains zero bytes, at which a
    // plain C string would end.
    std::string v6("\r\n\r\n\0\r\nQUIT\n\x21\x21\x00\x24", 16);
    v6.append(std::string("\x20\x01\x0d\xb8", 4) + std::string(12, '\0') + std::string(16, '\0') +
              "\1\2\3\4");
    // The LOCAL command with length 0: the header is complete after 16 bytes and names no client.
    std::string local("\r\n\r\n\0\r\nQUIT\n\x20\x00\x00\x00", 16);
    std::string version1 = v4;
    // The high half of byte 12 is the version, so 0x11 says version 1 behind an otherwise
    // unchanged header.
    version1[12] = '\x11';
    std::string hugeLength = v4;
    // Byte 14 is the high byte of the length, which now claims at least 0x7F00 = 32512 bytes. This
    // has to be kInvalid at once; kIncomplete would mean waiting for all of them.
    hugeLength[14] = '\x7F';
    // The IPv4 case has two bytes of the next protocol behind the header; its size of 28 (16 + 12)
    // shows that they are left uncounted.
    const struct {
        const char* name;
        std::string bytes;
        ProxyHeader::State state;
        std::string client;
        size_t size;
    } cases[] = {
        {"IPv4", v4 + "\x16\x03", ProxyHeader::State::kComplete, "203.0.113.7", 28},
        {"IPv6", v6, ProxyHeader::State::kComplete, "2001:db8::", 52},
        {"the balancer's own check", local, ProxyHeader::State::kComplete, "", 16},
        {"cut in the signature", v4.substr(0, 7), ProxyHeader::State::kIncomplete, "", 0},
        {"cut in the addresses", v4.substr(0, 20), ProxyHeader::State::kIncomplete, "", 0},
        {"a TLS handshake instead", "\x16\x03\x01\x02\x00", ProxyHeader::State::kInvalid, "", 0},
        {"version 1", version1, ProxyHeader::State::kInvalid, "", 0},
        {"a length past the cap", hugeLength, ProxyHeader::State::kInvalid, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProxyHeader header =
            ParseProxyHeader(std::span(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()));
        EXPECT_EQ(header.state, c.state);
        EXPECT_EQ(header.clientAddress, c.client);
        EXPECT_EQ(header.size, c.size);
    }
}

class GmServerClusterTest : public GmServerFixture {};

TEST_F(GmServerClusterTest, BehindTheBalancerThePerAddressCapCountsTheNamedClient) {
    ConnectionLimits limits;
    limits.perAddress = 1;
    limits.proxyProtocol = true;
    // Built by hand because the limits must be set before Start, which StartServer leaves no room
    // for. The log callback takes the same mutex as LogLines, since the server may log while the
    // test reads.
    server_ = std::make_unique<GmServer>(GmServerOptions{dataDir_, 0, [this](std::string_view line) {
                                                             std::lock_guard lock(logMutex_);
                                                             log_.emplace_back(line);
                                                         }});
    server_->SetConnectionLimits(limits);
    server_->Start();
    settings_ = *ReadClientSettings(server_->ClientSettingsPath());

    // One client holds its one connection with a handshake that stalls.
    BalancedConnection held(server_->Port(), ProxyV4("203.0.113.7") + "\x16");
    // Gives the server time to read the first header and count its client before the second
    // connection arrives.
    std::this_thread::sleep_for(200ms);
    BalancedConnection second(server_->Port(), ProxyV4("203.0.113.7") + "\x16");
    EXPECT_TRUE(second.Closed()) << "the same client's second connection is past its cap";

    // Another client behind the same balancer is served, all the way through TLS.
    httplib::Params fields = InitializeFields("device-behind");
    std::string body = httplib::detail::params_to_query_str(fields);
    BalancedConnection other(server_->Port(), ProxyV4("198.51.100.2"));
    EXPECT_EQ(other.Post(settings_.caFile, "/tracker/initialize", body), "HTTP/1.1 200 OK");

    // These bytes begin a TLS record, not a PROXY header, so with proxyProtocol on the connection
    // must be closed.
    BalancedConnection bare(server_->Port(), "\x16\x03\x01");
    EXPECT_TRUE(bare.Closed()) << "a connection without the header is not served";
    bool refused = false;
    for (const std::string& line : LogLines())
        refused = refused || line.starts_with("refused a connection from 203.0.113.7");
    EXPECT_TRUE(refused) << ::testing::PrintToString(LogLines());
}

TEST_F(GmServerClusterTest, ServersOnOneStoreAnswerAlikeAndStoreEachThingOnce) {
    // Has to be set before StartServer, which hands it to the server ahead of Start.
    database_ = testing_support::PgCluster::Shared().NewDatabase();
    StartServer();
    // The second server serves the same game with the same key and certificate, as gm-cluster sets it up.
    std::filesystem::path secondDir = root_ / "second";
    std::filesystem::create_directories(secondDir);
    std::filesystem::permissions(secondDir, std::filesystem::perms::owner_all);
    std::filesystem::copy(dataDir_ / "tls", secondDir / "tls", std::filesystem::copy_options::recursive);
    std::filesystem::copy(dataDir_ / "client-gm.json", secondDir / "client-gm.json");
    GmServer second(GmServerOptions{secondDir, 0, nullptr});
    second.SetDatabase(database_);
    second.Start();
    // The second server must take up the copied key instead of making its own, or clients set up
    // for the first could not use it.
    EXPECT_EQ(ReadClientSettings(second.ClientSettingsPath())->secretKey, settings_.secretKey);

    // The fixture's Post reaches only server_, so this one takes the port. Both servers are
    // verified against the first one's CA file. It returns null JSON if no answer came, and a
    // discarded value instead of an exception if the answer is not JSON.
    auto postTo = [&](int port, const std::string& path, httplib::Params fields) {
        httplib::SSLClient client("127.0.0.1", port);
        client.set_ca_cert_path(settings_.caFile.c_str());
        client.enable_server_certificate_verification(true);
        auto result = client.Post(("/tracker/" + path).c_str(), fields);
        EXPECT_TRUE(result && result->status == 200) << path;
        return result ? json::parse(result->body, nullptr, false) : json();
    };
    int ports[] = {server_->Port(), second.Port()};
    // The first server creates the player and the second must find it by its device id in the
    // shared store.
    int64_t player = postTo(ports[0], "initialize", InitializeFields("device-a"))["playerId"];
    EXPECT_EQ(postTo(ports[1], "initialize", InitializeFields("device-a"))["playerId"], player);

    std::string queue =
        json{{"impressionDataList",
              {{{"k", "1_100"}, {"d", 30}, {"i", "{}"}}, {{"k", "1_130"}, {"d", 12}, {"i", "{}"}}}}}
            .dump();
    std::string progress = R"([{"stepName":"L001","stepCount":1,"stepDuration":30,"status":1}])";
    json paymentIds = json::array();
    for (int port : ports) {
        // Each thing is sent to both servers, as a client does whose first answer was lost on the way.
        auto fields = [&](httplib::Params more) {
            httplib::Params all = Common();
            all.insert({"playerId", std::to_string(player)});
            all.insert(more.begin(), more.end());
            return all;
        };
        // The second server sees keys that are already stored and must still accept them, so that
        // a client repeating a send gets the acknowledgement it missed.
        EXPECT_EQ(postTo(port, "updateSessionData", fields({{"sessionData", queue}}))["acceptedKeys"],
                  (json{"1_100", "1_130"}));
        // The same batchKey goes to both servers, so the step counts once: the sum checked below
        // is 1, where double counting would give 2.
        postTo(port, "updatePlayerProgress", fields({{"progress", progress}, {"batchKey", "batch-7"}}));
        paymentIds.push_back(postTo(
            port, "payment",
            fields({{"isSubscription", "0"}, {"receipt", "r-1"}, {"userInitiated", "1"}}))["paymentId"]);
    }
    EXPECT_EQ(paymentIds[0], paymentIds[1]);
    // Confirmation goes to the second server and without a playerId; it must find both entries
    // although the first server received them first.
    httplib::Params confirm = Common();
    confirm.insert({"keys", "1_100,1_130"});
    EXPECT_EQ(postTo(ports[1], "updateSessionDataSuccess", confirm)["confirmedKeys"], 2);

    // Opens the store directly, so the counts show stored rows and not what a server says about
    // them. The helper gives -1 when a query returns no row, which matches none of the expected
    // counts.
    Database db(database_);
    auto count = [&](const char* sql) {
        Statement statement = db.Prepare(sql);
        return statement.Step() ? statement.ColumnInt(0) : -1;
    };
    EXPECT_EQ(count("SELECT COUNT(*) FROM players"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM session_entries WHERE confirmed_at IS NOT NULL"), 2);
    EXPECT_EQ(count("SELECT SUM(step_count) FROM progress_totals"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments"), 1);
}

}  // namespace
}  // namespace gmserver::testing
