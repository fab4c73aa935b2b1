// Signing in to the dashboard over HTTPS: the session cookie, the sign-in limit, expiry, and that no page
// or API answers without a session or changes anything without the CSRF header.
#include <gtest/gtest.h>

#include "tests/server/dashboard/dashboard_fixture.h"

namespace gmserver::testing {
namespace {

using nlohmann::json;

class DashboardSessionTest : public DashboardFixture {
protected:
    // The base SetUp comes first because StartDashboard builds on what it prepares, such as root_.
    // The account is added to the running server's store, so sign-ins must see it without a
    // restart.
    void SetUp() override {
        DashboardFixture::SetUp();
        StartDashboard();
        AddAdmin();
    }
};

TEST_F(DashboardSessionTest, TheRightPasswordOpensASessionAndWrongOnesAreToldApartFromNothing) {
    DashboardAnswer right = SignIn(kAdmin, kPassword);
    ASSERT_EQ(right.status, 200) << right.text;
    EXPECT_EQ(right.body["name"], kAdmin);
    std::string cookie = right.headers.find("Set-Cookie")->second;
    for (const char* attribute : {"HttpOnly", "Secure", "SameSite=Strict", "Path=/"})
        EXPECT_NE(cookie.find(attribute), std::string::npos) << cookie;
    // This opens a second session beside the one from the first sign-in. /api/session must then
    // return the same token that the sign-in gave, so a reloaded page can get it back.
    SignedIn session = SignInAsAdmin();
    DashboardAnswer current = Get("/api/session", session);
    EXPECT_EQ(current.status, 200);
    EXPECT_EQ(current.body["name"], kAdmin);
    EXPECT_EQ(current.body["csrfToken"], session.csrfToken);

    // A wrong password and an unknown name get the same answer.
    DashboardAnswer wrong = SignIn(kAdmin, "not the password");
    DashboardAnswer unknown = SignIn("mallory", kPassword);
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(unknown.status, 401);
    EXPECT_EQ(wrong.body, unknown.body);
    EXPECT_EQ(wrong.headers.count("Set-Cookie"), 0u);

    // Signing out ends the session on the server, not only in the browser.
    EXPECT_EQ(Change("/api/logout", session, json::object()).status, 200);
    // The old cookie is sent again here, as a client that kept it would do; 401 shows that the
    // server no longer knows the session.
    EXPECT_EQ(Get("/api/session", session).status, 401);
}

TEST_F(DashboardSessionTest, FailedSignInsFromOneAddressAreLimitedForAWindow) {
    // The clock stands still during the five guesses, so the sixth attempt falls at the very start
    // of the wait and Retry-After is the full 15 * 60 = 900 seconds.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SignIn(kAdmin, "guess " + std::to_string(i)).status, 401) << i;
    DashboardAnswer limited = SignIn(kAdmin, kPassword);
    EXPECT_EQ(limited.status, 429) << "past the limit even the right password waits";
    ASSERT_EQ(limited.headers.count("Retry-After"), 1u);
    EXPECT_EQ(limited.headers.find("Retry-After")->second, "900");
    // Moves exactly the 900 seconds announced, so a client that waits just that long must be let
    // in.
    nowMs_ += 15 * 60 * 1000;
    EXPECT_EQ(SignIn(kAdmin, kPassword).status, 200);
    // The right password cleared the count.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SignIn(kAdmin, "again").status, 401);
}

TEST_F(DashboardSessionTest, ASessionEndsWhenIdleAndAfterItsLifetime) {
    SignedIn session = SignInAsAdmin();
    // The idle limit lies between 29 and 31 minutes. The second request comes 58 minutes after
    // signing in and still succeeds, because the first one restarted the idle time; the gap of 31
    // minutes then ends the session.
    nowMs_ += 29 * 60 * 1000;
    EXPECT_EQ(Get("/api/session", session).status, 200) << "each request starts the idle time again";
    nowMs_ += 29 * 60 * 1000;
    EXPECT_EQ(Get("/api/session", session).status, 200);
    nowMs_ += 31 * 60 * 1000;
    EXPECT_EQ(Get("/api/session", session).status, 401);

    SignedIn busy = SignInAsAdmin();
    // Steps of 29 minutes stay under the idle limit, so just the total lifetime can end this
    // session. At i = 23 it is 24 * 29 = 696 minutes old, under the 720 of twelve hours; at i = 24
    // it is 725. The refusal must therefore come on the last round: earlier fails the EXPECT_GE,
    // and none at all reaches the failure below.
    for (int i = 0; i < 25; ++i) {
        nowMs_ += 29 * 60 * 1000;
        if (Get("/api/session", busy).status != 200) {
            EXPECT_GE(i, 24) << "a used session lasts twelve hours";
            return;
        }
    }
    ADD_FAILURE() << "a session outlived twelve hours";
}

TEST_F(DashboardSessionTest, WithoutASessionOnlyTheSignInPageAnswers) {
    struct Case {
        const char* method;
        const char* path;
        int status;
    };
    // API paths answer 401 for a script to handle, while pages redirect a browser to the sign-in
    // page. /api/unknown gets 401 and not 404, so the session is checked before the path is looked
    // up; the POSTs carry no token yet get 401 and not 403, so it is checked before the CSRF
    // header too. The sign-in page and its script must stay open, or nobody could sign in.
    const Case cases[] = {
        {"GET", "/api/session", 401},     {"GET", "/api/players", 401},
        {"GET", "/api/sessions", 401},    {"GET", "/api/funnel", 401},
        {"GET", "/api/abtest", 401},      {"GET", "/api/payments", 401},
        {"GET", "/api/devices", 401},     {"GET", "/api/settings", 401},
        {"GET", "/api/audit", 401},       {"GET", "/api/unknown", 401},
        {"POST", "/api/settings", 401},   {"POST", "/api/abtest", 401},
        {"POST", "/api/logout", 401},     {"GET", "/", 303},
        {"GET", "/index.html", 303},      {"GET", "/app.js", 303},
        {"GET", "/vendor/chart.js", 303}, {"GET", "/login.html", 200},
        {"GET", "/login.js", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        // No cookie, a long one that belongs to no session, and a short malformed one must all be
        // treated alike.
        for (const std::string& cookie : {std::string(), std::string(64, 'a'), std::string("garbage")}) {
            DashboardAnswer answer = Request(c.method, c.path, cookie);
            EXPECT_EQ(answer.status, c.status) << answer.text;
            if (c.status == 303) {
                ASSERT_EQ(answer.headers.count("Location"), 1u);
                EXPECT_EQ(answer.headers.find("Location")->second, "/login.html");
            }
            if (c.status == 401) {
                EXPECT_TRUE(answer.body.contains("error"));
            }
        }
    }
}

TEST_F(DashboardSessionTest, EveryAnswerCarriesTheSecurityHeaders) {
    SignedIn session = SignInAsAdmin();
    // One answer of each kind: a page, API data, a 401, a page open to everyone and a 404, since
    // errors need the headers as much as successes do.
    for (const DashboardAnswer& answer :
         {Get("/", session), Get("/api/players", session), Request("GET", "/api/players"),
          Request("GET", "/login.html"), Get("/missing.js", session)}) {
        EXPECT_EQ(answer.headers.find("X-Content-Type-Options")->second, "nosniff");
        EXPECT_EQ(answer.headers.find("X-Frame-Options")->second, "DENY");
        EXPECT_EQ(answer.headers.find("Cache-Control")->second, "no-store");
        std::string policy = answer.headers.find("Content-Security-Policy")->second;
        EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
        EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << policy;
    }
    DashboardAnswer page = Get("/", session);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.headers.find("Content-Type")->second, "text/html; charset=utf-8");
    // The text is that of index.html, so "/" stands for that file.
    EXPECT_EQ(page.text, "<!doctype html><title>dashboard</title>");
    EXPECT_EQ(Get("/vendor/chart.js", session).headers.find("Content-Type")->second,
              "text/javascript; charset=utf-8");
}

TEST_F(DashboardSessionTest, OnlyPlainFilesOfThePageFolderAreServed) {
    SignedIn session = SignInAsAdmin();
    // The file lies beside the assets folder, one level up, so the paths below that climb out
    // would really reach it if they were followed.
    std::ofstream(root_ / "outside.js") << "// not the page's";
    WriteAsset(".hidden.js", "// hidden");
    WriteAsset("notes.exe", "binary");
    // Besides climbing out, plainly or percent-encoded, the paths try a hidden file, an extension
    // that is not served, a folder with and without its slash, and two odd spellings of app.js,
    // which does exist. All get a plain 404 even with a session.
    for (const char* path :
         {"/../outside.js", "/%2e%2e/outside.js", "/vendor/../../outside.js", "/.hidden.js", "/notes.exe",
          "/vendor", "/vendor/", "//app.js", "/app.js%00.html"}) {
        DashboardAnswer answer = Get(path, session);
        EXPECT_EQ(answer.status, 404) << path << ": " << answer.text;
        EXPECT_EQ(answer.text.find("not the page's"), std::string::npos) << path;
    }
}

TEST_F(DashboardSessionTest, AChangeWithoutTheRightCsrfHeaderIsRefusedAndChangesNothing) {
    SignedIn session = SignInAsAdmin();
    json change{{"key", "idfaAuthorizationInterval"}, {"value", 9}};
    // No token, a wrong one, the right one with a character added, which a comparison of prefixes
    // would accept, and a valid token of another session, which shows that a token is tied to its
    // own session.
    for (const std::string& csrf :
         {std::string(), std::string("wrong"), session.csrfToken + "x", SignInAsAdmin().csrfToken}) {
        SCOPED_TRACE(csrf);
        DashboardAnswer answer = Request("POST", "/api/settings", session.cookie, csrf, change.dump());
        EXPECT_EQ(answer.status, 403) << answer.text;
        // Signing out is a change as well, so it needs the token; otherwise another site could
        // sign the admin out.
        EXPECT_EQ(Request("POST", "/api/logout", session.cookie, csrf).status, 403);
    }
    // A form from another site cannot send JSON; one that sends its own type is refused as well.
    EXPECT_EQ(Request("POST", "/api/settings", session.cookie, session.csrfToken, "key=x",
                      "application/x-www-form-urlencoded")
                  .status,
              415);
    // Reads the setting back: it must still have the 3 it started with, not the 9 that the refused
    // requests asked for.
    json settings = Get("/api/settings", session).body["settings"];
    for (const json& setting : settings) {
        if (setting["key"] == "idfaAuthorizationInterval") {
            EXPECT_EQ(setting["value"], 3);
        }
    }
    // Refused changes leave no audit entry, and neither do the sign-ins made above.
    EXPECT_EQ(Get("/api/audit", session).body["entries"].size(), 0u);
    EXPECT_EQ(Get("/api/session", session).status, 200) << "the refused sign-out ended nothing";
}

}  // namespace
}  // namespace gmserver::testing
