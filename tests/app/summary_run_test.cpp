// The game executable stopped with Ctrl-C while the bot plays, as a player at a terminal would stop it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/prefs/preference_store.h"
#include "support/bin_dir.h"
#include "support/temp_dir.h"

namespace {

// Waits for the first match's line, then interrupts: the game must quit as on a normal exit, so what the
// summary tells is what the next start finds.
TEST(SummaryRun, CtrlCEndsTheRunWithASummaryOfWhatWasSaved) {
    std::filesystem::path dir = testing_support::MakeTempDir("bumpa-summary-test");
    ASSERT_FALSE(dir.empty());
    std::string out = (dir / "out").string();
    std::string script = testing_support::BinDir() +
                         "/bumpa --headless --fast --autoplay --offline --summary --seed 3 --data-dir '" +
                         dir.string() + "' >'" + out + "' 2>&1 & pid=$!\n" +
                         "for i in $(seq 2400); do grep -q '^Match 1:' '" + out +
                         "' && break; sleep 0.05; done\n"
                         // A game that ignored the interrupt is killed after a minute, with no summary.
                         "kill -INT $pid; for i in $(seq 600); do kill -0 $pid 2>/dev/null || break; "
                         "sleep 0.1; done\n"
                         "kill -KILL $pid 2>/dev/null; wait $pid; echo $?";
    FILE* pipe = ::popen(script.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    int code = -1;
    ASSERT_EQ(std::fscanf(pipe, "%d", &code), 1);
    ::pclose(pipe);
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    std::string output = text.str();

    EXPECT_EQ(code, 128 + SIGINT) << output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(output, m,
                                  std::regex("\nPlayed (\\d+) match(es)?, won \\d+; (\\d+) coins, "
                                             "level (\\d+) reached\\. The game's data: (.+)\n")))
        << output;
    EXPECT_GE(std::stoi(m[1]), 1);
    EXPECT_EQ(m[5].str(), dir.string());
    engine::PreferenceStore saved(dir / "prefs.db");
    EXPECT_GT(std::stoi(m[3]), 0) << "the first match paid before the interrupt";
    EXPECT_EQ(saved.GetInt("CurrencyAmount"), std::stoi(m[3]));
    EXPECT_EQ(saved.GetInt("PlayerLevel"), std::stoi(m[4]));
    std::filesystem::remove_all(dir);
}

}  // namespace
