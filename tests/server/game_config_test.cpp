/*
 * Checks how JSON text is laid over a base game configuration, how a bad field is reported, and
 * what a running server then sends to players. Two tests call ApplyGameConfigFile on text
 * directly. The others write game.json into the data folder before the start, since that is when
 * the server takes it in or refuses it. Served gameSettings and settings arrive as JSON text
 * inside the JSON answer, so they are parsed a second time.
 */
#include <gtest/gtest.h>

#include "server/file_store.h"
#include "server/game_config.h"
#include "tests/server/gm_server_fixture.h"

namespace gmserver::testing {
namespace {

using nlohmann::json;

TEST(GameConfigTest, FileReplacesWhatItNamesAndKeepsTheRest) {
    GameConfig base = DefaultGameConfig();
    base.qualitySetting = 4;
    // Here "settings" is a string that holds JSON; the server test below gives it as an object,
    // and both forms must work. The text leaves out qualitySetting, so the 4 set on the base has
    // to survive.
    GameConfig config = ApplyGameConfigFile(R"({"minClientVersion": 1.6, "settings": "{\"a\":\"5\"}",
                                                "abTest": {"id": 7, "groups": 2}})",
                                            base);
    EXPECT_EQ(config.remoteSettings, R"({"a":"5"})");
    EXPECT_EQ(config.qualitySetting, 4);
    EXPECT_EQ(config.gameSettings, base.gameSettings);
    ASSERT_TRUE(config.abTest);
    EXPECT_EQ(config.abTest->groups, 2);
    // minClientVersion is named at the top level and leaves config.gameSettings equal to the base;
    // it appears only in what ServedGameSettings builds.
    EXPECT_FLOAT_EQ(json::parse(ServedGameSettings(config))["minClientVersion"].get<float>(), 1.6f);

    // The previous result is the base now, so both fields hold values: an explicit null clears a
    // field, whereas leaving it out keeps it.
    config = ApplyGameConfigFile(R"({"qualitySetting": null, "abTest": null})", config);
    EXPECT_FALSE(config.qualitySetting);
    EXPECT_FALSE(config.abTest);
}

TEST(GameConfigTest, BadFieldsAreNamed) {
    // The second string is a fragment the error message must contain. A nested field is named by
    // its path, and a minClientVersion placed inside gameSettings is refused with a hint to the
    // top level.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[]", "not a JSON object"},
        {R"({"qualitySettings": 3})", "unknown field qualitySettings"},
        {R"({"qualitySetting": 11})", "qualitySetting"},
        {R"({"gameSettings": {"liveTuneEnabled": "yes"}})", "gameSettings.liveTuneEnabled"},
        {R"({"gameSettings": {"minClientVersion": 2}})", "top level"},
        {R"({"settings": "not json"})", "settings"},
        {R"({"abTest": {"id": 0, "groups": 2}})", "abTest.id"},
        {R"({"minClientVersion": -1})", "minClientVersion"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        try {
            ApplyGameConfigFile(text, DefaultGameConfig());
            ADD_FAILURE() << "accepted";
        } catch (const GameConfigError& error) {
            EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
        }
    }
}

class GameConfigFileTest : public GmServerFixture {};

TEST_F(GameConfigFileTest, ServerServesTheConfiguredGame) {
    // SetUp only names the data folder, so it has to be created before a file can be written
    // there.
    std::filesystem::create_directories(dataDir_);
    WriteFileAtomically(dataDir_ / "game.json", R"({
        "gameSettings": {"trackProgress": true, "liveTuneEnabled": false, "appStoreId": "123"},
        "settings": {"idfaAuthorizationInterval": 5},
        "qualitySetting": 6,
        "minClientVersion": 1.6,
        "abTest": {"id": 7, "groups": 2}
    })",
                        0644);
    StartServer();
    Answer answer = Post("initialize", InitializeFields("device-a"));
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.body["qualitySetting"], 6);
    EXPECT_EQ(answer.body["abTestId"], 7);
    json gameSettings = json::parse(answer.body["gameSettings"].get<std::string>());
    EXPECT_EQ(gameSettings["liveTuneEnabled"], false);
    EXPECT_EQ(gameSettings["appStoreId"], "123");
    EXPECT_FLOAT_EQ(gameSettings["minClientVersion"].get<float>(), 1.6f);
    EXPECT_EQ(json::parse(answer.body["settings"].get<std::string>())["idfaAuthorizationInterval"], 5);

    // Consecutive players land in different cells; a player keeps its cell, also one set by hand.
    int64_t playerA = answer.body["playerId"];
    int64_t groupA = answer.body["abTestGroup"];
    Answer other = Post("initialize", InitializeFields("device-b"));
    EXPECT_EQ(other.body["abTestId"], 7);
    EXPECT_NE(other.body["abTestGroup"], groupA);
    // The device is known by now, so it keeps its cell instead of drawing the next one.
    EXPECT_EQ(Post("initialize", InitializeFields("device-a")).body["abTestGroup"], groupA);

    httplib::Params update = Common();
    update.insert({{"playerId", std::to_string(playerA)}, {"abTestId", "7"}, {"abTestGroup", "2"}});
    EXPECT_EQ(Post("updatePlayerAbTestAttributes", update).status, 200);
    EXPECT_EQ(Post("initialize", InitializeFields("device-a")).body["abTestGroup"], 2);
}

TEST_F(GameConfigFileTest, BadFileStopsTheStart) {
    std::filesystem::create_directories(dataDir_);
    WriteFileAtomically(dataDir_ / "game.json", R"({"qualitySetting": "high"})", 0644);
    // Built here rather than through StartServer, so that the exception from Start can be caught
    // and its text checked.
    GmServer server(GmServerOptions{dataDir_, 0, nullptr});
    try {
        server.Start();
        ADD_FAILURE() << "started with a bad game.json";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("game.json: qualitySetting"), std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace gmserver::testing
