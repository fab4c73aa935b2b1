// gm-server --add-admin as a studio runs it: the password shown once, an existing account left alone or
// given a new password, which ends the sessions of the old one.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "support/bin_dir.h"
#include "tests/server/dashboard/dashboard_fixture.h"

namespace gmserver::testing {
namespace {

// The code stays -1 when the command could not be started or did not exit normally; the text holds
// standard output and standard error together.
struct CommandRun {
    int code = -1;
    std::string out;
};

class AddAdminTest : public DashboardFixture {
protected:
    // Runs the real program through the shell. The arguments go in as they are, so callers quote
    // them, and stdinText must hold no single quote. The exit status of the pipeline is that of
    // gm-server, its last command.
    CommandRun GmServerCommand(const std::string& arguments, const std::string& stdinText = "") {
        std::string command = "printf '%s' '" + stdinText + "' | " + testing_support::BinDir() +
                              "/gm-server --data-dir '" + dataDir_.string() + "' " + arguments + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        if (!pipe) return {};
        CommandRun run;
        char buffer[4096];
        // Reads to the end before pclose, so the command can write all its output and finish.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
        int status = ::pclose(pipe);
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }
};

TEST_F(AddAdminTest, ThePasswordIsShownOnceAndOnlyItsHashIsKept) {
    CommandRun made = GmServerCommand("--add-admin bob");
    ASSERT_EQ(made.code, 0) << made.out;
    // regex_match must cover the whole output, so one more line, even on standard error, fails the
    // test.
    std::smatch m;
    ASSERT_TRUE(
        std::regex_match(made.out, m, std::regex("dashboard account bob, password: ([A-Za-z0-9_-]{24})\n")))
        << made.out;
    std::string password = m[1];
    CommandRun again = GmServerCommand("--add-admin bob --if-missing");
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.out, "") << "an existing account keeps its password and nothing is shown";

    StartDashboard();
    EXPECT_EQ(SignIn("bob", password).status, 200);
    StopServer();
    {
        // Opened after the server has stopped and closed with the block. The statement is declared
        // after the lock, so it is finalized while the lock is still held.
        GmStore store((dataDir_ / "gm.sqlite").string());
        std::lock_guard lease(store.Db());
        Statement hash = store.Db().Prepare("SELECT password_hash FROM admin_accounts WHERE name = 'bob'");
        ASSERT_TRUE(hash.Step());
        EXPECT_TRUE(hash.ColumnText(0).starts_with("$argon2id$")) << hash.ColumnText(0);
        EXPECT_EQ(hash.ColumnText(0).find(password), std::string::npos);
    }
}

TEST_F(AddAdminTest, ANewPasswordFromStdinEndsTheOldSessions) {
    EXPECT_EQ(GmServerCommand("--add-admin alice --password-stdin", kPassword).out,
              "dashboard account alice made\n");
    StartDashboard();
    SignedIn session = SignInAsAdmin();
    EXPECT_EQ(Get("/api/session", session).status, 200);

    // The password is changed by a second process while the server runs, so the server has to
    // refuse the old session and password without a restart.
    CommandRun reset = GmServerCommand("--add-admin alice --password-stdin", "another long password");
    EXPECT_EQ(reset.out, "dashboard account alice given the new password\n");
    EXPECT_EQ(Get("/api/session", session).status, 401);
    EXPECT_EQ(SignIn(kAdmin, kPassword).status, 401);
    EXPECT_EQ(SignIn(kAdmin, "another long password").status, 200);

    // The first is too short; the second is long enough and is refused for its tab, with the same
    // message.
    for (const char* bad : {"short", "has a\ttab in it long enough"}) {
        CommandRun refused = GmServerCommand("--add-admin alice --password-stdin", bad);
        EXPECT_EQ(refused.code, 2) << bad;
        EXPECT_NE(refused.out.find("12 to 256 characters"), std::string::npos) << refused.out;
    }
    // The inner quotes keep the name with its space as one argument.
    EXPECT_EQ(GmServerCommand("--add-admin 'bad name'").code, 2);
    EXPECT_EQ(SignIn(kAdmin, "another long password").status, 200) << "a refused password changed nothing";
}

}  // namespace
}  // namespace gmserver::testing
