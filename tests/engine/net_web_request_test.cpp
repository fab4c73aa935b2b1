/*
 * Sends real HTTPS requests to a local peer and checks the texts, status codes, errors and
 * completion events that come back. A test usually trusts the test CA, starts a peer, sends a
 * request and then polls WebRequests until the request is done. The CA settings are static and
 * outlast a test, so the fixture clears them after each one. The certificates are made once and
 * shared by the suite, while the CA's file is written anew into each test's own directory.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/net/web_form.h"
#include "engine/net/web_request.h"
#include "engine/net/web_requests.h"
#include "net_test_peer.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using engine::WebForm;
using engine::WebRequest;
using engine::WebRequests;

namespace {

// Polls like the frame loop does, with a bound so a broken request fails the test instead of hanging it.
bool PollUntilDone(const WebRequest& request, int rounds = 3000) {
    // 3000 rounds of 5 ms make at least 15 seconds, longer than the largest request timeout set in
    // these tests (10), so a timeout can still arrive as an answer.
    for (int i = 0; i < rounds && !request.IsDone(); ++i) {
        WebRequests::Poll();
        if (!request.IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return request.IsDone();
}

class WebRequestTest : public testing::Test {
protected:
    // One CA and one server certificate serve all tests of the suite. They are held by raw static
    // pointers and freed in TearDownTestSuite, and the peers are built from them in between.
    static void SetUpTestSuite() {
        ca_ = new test::KeyAndCert(test::MakeCa("Bumpa test CA"));
        serverCert_ = new test::KeyAndCert(test::MakeServerCert(*ca_, "IP:127.0.0.1,DNS:localhost"));
    }
    static void TearDownTestSuite() {
        delete serverCert_;
        delete ca_;
    }
    void SetUp() override {
        dir_ = testing_support::MakeTempDir("bumpa-net");
        ASSERT_FALSE(dir_.empty());
        caFile_ = dir_ / "ca.pem";
        test::WritePem(ca_->cert.get(), caFile_);
    }
    // The settings are cleared before the directory goes, so the next test neither trusts this CA
    // nor refers to a file that is no longer there.
    void TearDown() override {
        WebRequests::SetExtraCaFile({});
        WebRequests::SetCaBundle({});
        fs::remove_all(dir_);
    }
    // Left to each test instead of SetUp, because one of them has to see the certificate refused
    // first.
    void TrustTestCa() { ASSERT_TRUE(WebRequests::SetExtraCaFile(caFile_)); }

    static test::KeyAndCert* ca_;
    static test::KeyAndCert* serverCert_;
    fs::path dir_;
    fs::path caFile_;
};
test::KeyAndCert* WebRequestTest::ca_ = nullptr;
test::KeyAndCert* WebRequestTest::serverCert_ = nullptr;

TEST(WebForm, EscapesEveryNameAndValue) {
    WebForm form;
    form.AddField("a b", "x&y=z");
    form.AddField("k", "");
    form.AddField("caf\xc3\xa9", "100%+");
    // A space becomes %20 and not a plus, a real plus becomes %2B, UTF-8 is escaped byte by byte,
    // and an empty value keeps its equals sign.
    EXPECT_EQ(form.Body(), "a%20b=x%26y%3Dz&k=&caf%C3%A9=100%25%2B");
    EXPECT_EQ(form.FieldCount(), 3);
}

TEST_F(WebRequestTest, FormFieldsArriveExactlyWithEitherSwitchSetting) {
    TrustTestCa();
    test::TestPeer peer(*serverCert_);
    // Each value holds something that form encoding could garble: separators, outer spaces,
    // multi-byte characters, the escape signs themselves, a line break, and nothing at all.
    const std::pair<std::string, std::string> fields[] = {
        {"gameId", "42"},
        {"amp&ersand", "a&b=c"},
        {"spaces", " lead and trail "},
        {"unicode", "caf\xc3\xa9 \xe2\x98\x83 \xf0\x9f\x98\x80"},
        {"plus", "1+1=2"},
        {"percent", "100%"},
        {"newline", "line1\r\nline2"},
        {"empty", ""},
    };
    struct Switches {
        bool useHttpContinue;
        bool chunkedTransfer;
    };
    // The four combinations, as the two switches must not disturb each other or the body.
    const Switches cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Switches& s : cases) {
        SCOPED_TRACE(testing::Message()
                     << "continue " << s.useHttpContinue << " chunked " << s.chunkedTransfer);
        WebForm form;
        for (auto& [name, value] : fields) form.AddField(name, value);
        auto request = WebRequest::Post(peer.Url("/echo"), form);
        request->useHttpContinue = s.useHttpContinue;
        request->chunkedTransfer = s.chunkedTransfer;
        request->timeout = 10;
        int completions = 0;
        request->Completed.Add([&](WebRequest& r) {
            // Counted rather than flagged, so a second completion would show.
            ++completions;
            EXPECT_EQ(&r, request.get());
        });
        request->Send();
        ASSERT_TRUE(PollUntilDone(*request));
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(request->Error(), "");
        EXPECT_EQ(request->ResponseCode(), 200);
        EXPECT_EQ(request->Text(), "ok");

        auto seen = peer.Seen();
        ASSERT_FALSE(seen.empty());
        // The peer is shared by all four cases and records in order of arrival, so the last entry
        // belongs to this one.
        const test::SeenRequest& last = seen.back();
        // Checked twice: the raw body against what the form produced, and below the values as the
        // server decoded them, with the count ruling out extra fields.
        EXPECT_EQ(last.body, form.Body());
        ASSERT_EQ(last.params.size(), std::size(fields));
        for (auto& [name, value] : fields) {
            auto it = last.params.find(name);
            ASSERT_NE(it, last.params.end()) << name;
            EXPECT_EQ(it->second, value) << name;
        }
        // The headers as they arrived show that each switch has its effect when on and leaves no
        // trace when off.
        EXPECT_EQ(last.expect, s.useHttpContinue ? "100-continue" : "");
        EXPECT_EQ(last.transferEncoding, s.chunkedTransfer ? "chunked" : "");
    }
}

TEST_F(WebRequestTest, ServerErrorStatusIsAResponseWithItsBody) {
    TrustTestCa();
    test::TestPeer peer(*serverCert_);
    auto request = WebRequest::Post(peer.Url("/fail"), WebForm());
    request->Send();
    ASSERT_TRUE(PollUntilDone(*request));
    // A status of 500 is still an answer: code and body are kept, and Error stays empty because
    // the transfer itself worked.
    EXPECT_EQ(request->ResponseCode(), 500);
    EXPECT_EQ(request->Text(), "server trouble");
    EXPECT_EQ(request->Error(), "");
    EXPECT_TRUE(request->HasResponse());

    auto get = WebRequest::Get(peer.Url("/hello"));
    get->Send();
    ASSERT_TRUE(PollUntilDone(*get));
    EXPECT_EQ(get->ResponseCode(), 200);
    EXPECT_EQ(get->Text(), "hello");
}

TEST_F(WebRequestTest, AnAnswerPastTheCapEndsTheRequestWithAnErrorSayingSo) {
    TrustTestCa();
    test::TestPeer peer(*serverCert_);
    // /big states its length up front while /endless never does, so the cap has to hold both for a
    // known length and for bytes counted as they come in.
    for (const char* path : {"/big", "/endless"}) {
        SCOPED_TRACE(path);
        auto request = WebRequest::Get(peer.Url(path));
        // 64 << 10 = 65536, the number expected in the message.
        request->maxAnswerBytes = 64u << 10;
        request->Send();
        ASSERT_TRUE(PollUntilDone(*request));
        EXPECT_EQ(request->Error(), "The answer is longer than the 65536 bytes this request takes");
        // The part received before the cap is not handed out.
        EXPECT_FALSE(request->HasResponse());
        EXPECT_EQ(request->Text(), "");
    }
    auto exact = WebRequest::Get(peer.Url("/big"));
    // The body is exactly 1 << 20 = 1048576 bytes, so the cap is inclusive: only an answer longer
    // than it fails.
    exact->maxAnswerBytes = 1u << 20;
    exact->Send();
    ASSERT_TRUE(PollUntilDone(*exact));
    EXPECT_EQ(exact->Error(), "");
    EXPECT_EQ(exact->Text().size(), 1u << 20);
}

TEST_F(WebRequestTest, TimeoutEndsTheRequestWithAnError) {
    TrustTestCa();
    test::TestPeer peer(*serverCert_);
    auto request = WebRequest::Post(peer.Url("/slow"), WebForm());
    // One second, against a handler that would wait for 30.
    request->timeout = 1;
    int completions = 0;
    request->Completed.Add([&](WebRequest&) { ++completions; });
    request->Send();
    ASSERT_TRUE(PollUntilDone(*request));
    EXPECT_EQ(completions, 1);
    EXPECT_NE(request->Error(), "");
    EXPECT_NE(request->Error().find("timed out"), std::string::npos) << request->Error();
    // No status arrived before the end, which reads as code 0.
    EXPECT_EQ(request->ResponseCode(), 0);
    EXPECT_FALSE(request->HasResponse());
}

TEST_F(WebRequestTest, UntrustedCertificateIsRefusedAndTheExtraCaFileTrustsIt) {
    test::TestPeer peer(*serverCert_);
    // Sent before the test CA is trusted, so nothing vouches for the peer's certificate.
    auto refused = WebRequest::Get(peer.Url("/hello"));
    refused->Send();
    ASSERT_TRUE(PollUntilDone(*refused));
    EXPECT_NE(refused->Error().find("certificate"), std::string::npos) << refused->Error();
    EXPECT_EQ(refused->ResponseCode(), 0);
    EXPECT_EQ(refused->Text(), "");

    // The change applies to requests made after it in the same process, even after a refusal by
    // the same peer.
    TrustTestCa();
    auto accepted = WebRequest::Get(peer.Url("/hello"));
    accepted->Send();
    ASSERT_TRUE(PollUntilDone(*accepted));
    EXPECT_EQ(accepted->Error(), "");
    EXPECT_EQ(accepted->Text(), "hello");
}

TEST_F(WebRequestTest, ExtraCaFileAddsToTheBundleInsteadOfReplacingIt) {
    // Stand-in for the system bundle: a second CA whose peer must stay trusted once the extra file is set.
    test::KeyAndCert bundleCa = test::MakeCa("Bumpa bundle CA");
    // Signed by the second CA, which the extra file does not contain.
    test::KeyAndCert bundleCert = test::MakeServerCert(bundleCa, "IP:127.0.0.1");
    fs::path bundle = dir_ / "bundle.pem";
    test::WritePem(bundleCa.cert.get(), bundle);
    WebRequests::SetCaBundle(bundle);
    TrustTestCa();

    test::TestPeer viaBundle(bundleCert);
    test::TestPeer viaExtra(*serverCert_);
    // The first peer is trusted only through the bundle and the second only through the extra
    // file, so both succeed only if the two sources are used together.
    for (test::TestPeer* peer : {&viaBundle, &viaExtra}) {
        auto request = WebRequest::Get(peer->Url("/hello"));
        request->Send();
        ASSERT_TRUE(PollUntilDone(*request));
        EXPECT_EQ(request->Error(), "");
        EXPECT_EQ(request->Text(), "hello");
    }
}

TEST_F(WebRequestTest, HostNameMismatchIsRefused) {
    TrustTestCa();
    test::KeyAndCert elsewhere = test::MakeServerCert(*ca_, "DNS:elsewhere.invalid");
    test::TestPeer peer(elsewhere);
    auto request = WebRequest::Get(peer.Url("/hello"));
    request->Send();
    ASSERT_TRUE(PollUntilDone(*request));
    EXPECT_NE(request->Error().find("certificate"), std::string::npos) << request->Error();
    EXPECT_EQ(request->Text(), "");
}

TEST_F(WebRequestTest, BadExtraCaFileIsReportedAndIgnored) {
    fs::path notPem = dir_ / "not.pem";
    { std::ofstream(notPem) << "hello"; }
    // Captures from here on, before the calls whose errors it is to find.
    engine::LogCapture log;
    // One file exists but holds no certificate, the other does not exist. Both calls return false
    // and log an error naming the file.
    EXPECT_FALSE(WebRequests::SetExtraCaFile(notPem));
    EXPECT_FALSE(WebRequests::SetExtraCaFile(dir_ / "missing.pem"));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, notPem.string())) << log.Dump();
    EXPECT_TRUE(log.Contains(engine::LogType::Error, (dir_ / "missing.pem").string())) << log.Dump();
}

TEST_F(WebRequestTest, PollReturnsWhileTheServerIsStillThinking) {
    TrustTestCa();
    test::TestPeer peer(*serverCert_);
    auto request = WebRequest::Post(peer.Url("/slow"), WebForm());
    request->Send();
    // The peer answers only when released, so every one of these polls has to come back without an answer.
    for (int i = 0; i < 20; ++i) {
        WebRequests::Poll();
        ASSERT_FALSE(request->IsDone());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Still counted as active after twenty polls; once the answer is in, the count must fall back
    // to 0.
    EXPECT_EQ(WebRequests::ActiveCount(), 1);
    peer.Release();
    ASSERT_TRUE(PollUntilDone(*request));
    EXPECT_EQ(request->Text(), "late");
    EXPECT_EQ(WebRequests::ActiveCount(), 0);
}

TEST_F(WebRequestTest, RequestsReleasedOrAbortedInFlightLeaveTheRunnerClean) {
    TrustTestCa();
    test::TestPeer peer(*serverCert_);

    // /slow keeps both requests in flight until they are given up, since this test never releases
    // the peer.
    auto dropped = WebRequest::Post(peer.Url("/slow"), WebForm());
    dropped->Send();
    auto aborted = WebRequest::Post(peer.Url("/slow"), WebForm());
    int abortCompletions = 0;
    aborted->Completed.Add([&](WebRequest&) { ++abortCompletions; });
    aborted->Send();
    for (int i = 0; i < 5; ++i) WebRequests::Poll();
    EXPECT_EQ(WebRequests::ActiveCount(), 2);

    // This was the last reference, so the runner has to let go of a transfer that is still under
    // way.
    dropped.reset();
    // Completes at once, without another poll, and raises Completed from within the call.
    aborted->Abort();
    EXPECT_TRUE(aborted->IsDone());
    EXPECT_EQ(aborted->Error(), "Request aborted");
    EXPECT_EQ(abortCompletions, 1);
    // Zero covers both: the dropped request and the aborted one.
    EXPECT_EQ(WebRequests::ActiveCount(), 0);
    // Aborting a finished request does nothing, so the handler is not called again.
    aborted->Abort();
    EXPECT_EQ(abortCompletions, 1);

    // A handler that drops the only reference to its own request, while the runner still uses it.
    auto self = WebRequest::Get(peer.Url("/hello"));
    // Kept for comparing addresses only: `self` is empty by the time the second handler runs.
    WebRequest* raw = self.get();
    bool called = false;
    self->Completed.Add([&](WebRequest& r) {
        // The handler captures `self` by reference and empties it, yet `r` is used right after and
        // passed on to the second handler, so the request has to stay alive until all handlers
        // have returned.
        self.reset();
        called = true;
        EXPECT_EQ(r.Text(), "hello");
    });
    self->Completed.Add([&](WebRequest& r) { EXPECT_EQ(&r, raw); });
    self->Send();
    // Waits on `called` rather than on the request, which may be gone after the poll that
    // completes it.
    for (int i = 0; i < 3000 && !called; ++i) {
        WebRequests::Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(called);
    EXPECT_EQ(WebRequests::ActiveCount(), 0);
}

TEST_F(WebRequestTest, ConnectionRefusedIsATransportError) {
    int port;
    {
        // The peer is gone at the end of this block, so its port was valid a moment ago but
        // nothing listens there now.
        test::TestPeer gone(*serverCert_);
        port = gone.Port();
    }
    auto request = WebRequest::Get("https://127.0.0.1:" + std::to_string(port) + "/hello");
    request->connectTimeout = 2;
    request->Send();
    ASSERT_TRUE(PollUntilDone(*request));
    // A failed connection sets Error and leaves the code at 0, the reverse of the 500 answer
    // above.
    EXPECT_NE(request->Error(), "");
    EXPECT_EQ(request->ResponseCode(), 0);
}

}  // namespace
