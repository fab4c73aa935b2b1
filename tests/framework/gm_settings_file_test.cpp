/*
 * Checks which GM settings files the game accepts at start and what it logs about them. Each test
 * writes or names a file, passes it through Load and Use as the game does, then looks at the log
 * and at the current settings. No server runs, as loading alone is under test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/core/bounded_file.h"
#include "framework/gm/kes_gm_server_settings.h"
#include "support/runtime_fixture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using engine::LogType;
using KestroGM::KesGmServerSettings;

namespace {

class GmSettingsFileTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        dir = testing_support::MakeTempDir("bumpa-gmcfg");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        // The current settings are static, so they are cleared here before the next test.
        KesGmServerSettings::Use(std::nullopt);
        fs::remove_all(dir);
        RuntimeTest::TearDown();
    }
    fs::path Settings(const std::string& caFile, mode_t mode) {
        fs::path file = dir / ("gm" + std::to_string(++files) + ".json");
        // The CA path goes into the JSON unescaped, so it must hold no quotes or backslashes. The
        // temporary stream closes at the end of this statement, before chmod sets the exact mode
        // whatever the umask.
        std::ofstream(file)
            << R"({"url": "https://127.0.0.1:1/tracker", "gameId": 1, "secretKey": "k", "caFile": ")"
            << caFile << "\"}";
        ::chmod(file.c_str(), mode);
        return file;
    }
    /// What the game does with --gm-config FILE at start.
    void Apply(const fs::path& file) {
        std::string error;
        auto settings = KesGmServerSettings::Load(file, error);
        if (!settings) engine::Log::Error(error);
        // After a failed load this passes an empty optional, which leaves no current settings.
        KesGmServerSettings::Use(std::move(settings));
    }
    fs::path dir;
    int files = 0;
};

// A wrong path must never hang the game or fill its memory, and the player still plays offline.
TEST_F(GmSettingsFileTest, DevicesFifosAndHugeFilesAreRefusedNamingTheFile) {
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // Opening a FIFO blocks until a writer appears, and /dev/zero never ends. Each is tried as the
    // settings file itself and as the CA file named inside a valid one.
    struct Case {
        fs::path settings;
        std::string error;
    } cases[] = {
        {"/dev/zero", "GM settings file /dev/zero: not a regular file"},
        {dir / "fifo", "fifo: not a regular file"},
        {Settings("/dev/zero", 0600), "The extra CA file could not be read: /dev/zero: not a regular file"},
        {Settings((dir / "fifo").string(), 0600), "fifo: not a regular file"},
    };
    for (const auto& c : cases) {
        log.Clear();
        Apply(c.settings);
        EXPECT_TRUE(log.Contains(LogType::Error, c.error)) << log.Dump();
        EXPECT_FALSE(KesGmServerSettings::Current());
    }
    // One byte over the limit: 65537 spaces.
    std::ofstream(dir / "big.json") << std::string(engine::file_limits::kSettings + 1, ' ');
    log.Clear();
    Apply(dir / "big.json");
    EXPECT_TRUE(log.Contains(LogType::Error, "big.json: larger than the 65536 bytes allowed")) << log.Dump();
}

TEST_F(GmSettingsFileTest, ASettingsFileOthersCanReadIsUsedWithOneWarning) {
    for (mode_t mode : {0600, 0640, 0644}) {
        log.Clear();
        Apply(Settings("", mode));
        EXPECT_TRUE(KesGmServerSettings::Current()) << log.Dump();
        // 0600 gives no warning; 0640 (group) and 0644 (everyone) give one each.
        EXPECT_EQ(log.Count("can be read by other users"), mode == 0600 ? 0 : 1) << std::oct << mode;
    }
}

}  // namespace
