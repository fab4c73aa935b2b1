// Changes made through the dashboard: each value checked against the kind the client reads it as, each
// change audited, served at the next handshake, and kept over a restart that finds game.json unchanged.
#include <gtest/gtest.h>

#include "tests/server/dashboard/dashboard_fixture.h"

namespace gmserver::testing {
namespace {

using nlohmann::json;

class DashboardChangesTest : public DashboardFixture {
protected:
    // The order matters: the account must exist before the sign-in, and the sign-in needs a
    // running server.
    void SetUp() override {
        DashboardFixture::SetUp();
        StartDashboard();
        AddAdmin();
        session_ = SignInAsAdmin();
    }

    // Reads a setting as the dashboard shows it. An unknown key fails the test without stopping
    // it, and the caller gets a JSON null.
    json Setting(const std::string& key) {
        // Copied into a local because a loop over part of the temporary answer would outlive it.
        json settings = Get("/api/settings", session_).body["settings"];
        for (const json& setting : settings) {
            if (setting["key"] == key) return setting;
        }
        ADD_FAILURE() << "no setting " << key;
        return {};
    }

    // The player's side of a change. Calls with the same device name act as the same player, so a
    // test that needs new players passes other names.
    json Handshake(const std::string& device = "device-a") {
        Answer answer = Post("initialize", InitializeFields(device));
        EXPECT_EQ(answer.status, 200) << answer.body;
        return answer.body;
    }

    SignedIn session_;
};

TEST_F(DashboardChangesTest, EachValueIsCheckedAgainstItsKind) {
    struct Case {
        const char* key;
        json value;
        int status;
    };
    // The cases run in order on one server, so each accepted value stays for those after it. The
    // limits are tried from both sides: 0 to 1000 for the interval, 1 to 10 for the quality, 500
    // characters for the header. 18446744073709551615 is the largest unsigned 64-bit number and
    // would turn into -1 if narrowed to a signed one. Null is accepted for some keys only.
    const Case cases[] = {
        {"idfaAuthorizationEnabled", false, 200},
        {"idfaAuthorizationEnabled", "false", 400},
        {"idfaAuthorizationEnabled", 0, 400},
        {"idfaAuthorizationEnabled", nullptr, 400},
        {"idfaAuthorizationInterval", 0, 200},
        {"idfaAuthorizationInterval", 1000, 200},
        {"idfaAuthorizationInterval", 1001, 400},
        {"idfaAuthorizationInterval", -1, 400},
        {"idfaAuthorizationInterval", 2.5, 400},
        {"idfaAuthorizationInterval", "5", 400},
        {"idfaAuthorizationInterval", json::parse("18446744073709551615"), 400},
        {"idfaAuthorizationInterval", nullptr, 200},
        {"idfaAuthorizationHeader", "<b>Allow</b> — ünïcode", 200},
        {"idfaAuthorizationHeader", std::string(500, 'x'), 200},
        {"idfaAuthorizationHeader", std::string(501, 'x'), 400},
        {"idfaAuthorizationHeader", json::array({"x"}), 400},
        {"liveTuneEnabled", false, 200},
        {"liveTuneEnabled", nullptr, 400},
        {"qualitySetting", 1, 200},
        {"qualitySetting", 10, 200},
        {"qualitySetting", 0, 400},
        {"qualitySetting", 11, 400},
        {"qualitySetting", nullptr, 200},
        {"minClientVersion", 1.5, 200},
        {"minClientVersion", 0, 200},
        {"minClientVersion", -0.1, 400},
        {"minClientVersion", "1.5", 400},
        {"minClientVersion", nullptr, 400},
        {"noSuchSetting", 1, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.dump());
        // Taken anew for each case, since the accepted ones before it have changed the settings.
        json before = Get("/api/settings", session_).body;
        DashboardAnswer answer = Change("/api/settings", session_, {{"key", c.key}, {"value", c.value}});
        EXPECT_EQ(answer.status, c.status) << answer.text;
        if (c.status == 400) {
            EXPECT_NE(answer.body.value("error", "").find(c.key), std::string::npos) << answer.text;
            EXPECT_EQ(Get("/api/settings", session_).body, before) << "a refused value changes nothing";
        } else {
            // The value must read back just as it was sent, null included.
            EXPECT_EQ(Setting(c.key)["value"], c.value);
        }
    }
    // Sent as raw text because these bodies are malformed or incomplete. The quality accepts null,
    // so the second body shows that an absent value is not taken for null.
    for (const std::string& body : {std::string("[]"), std::string("{\"key\": \"qualitySetting\"}"),
                                    std::string("{\"value\": 3}"), std::string("not json")}) {
        EXPECT_EQ(Request("POST", "/api/settings", session_.cookie, session_.csrfToken, body).status, 400)
            << body;
    }
}

TEST_F(DashboardChangesTest, EveryChangeWritesWhoWhenAndTheOldAndNewValue) {
    ASSERT_EQ(Change("/api/settings", session_, {{"key", "idfaAuthorizationInterval"}, {"value", 7}}).status,
              200);
    // Moves the test clock by a minute, so the first two entries differ in time: kStartMs and
    // kStartMs + 60000.
    nowMs_ += 60000;
    ASSERT_EQ(Change("/api/settings", session_, {{"key", "minClientVersion"}, {"value", 2}}).status, 200);
    // The same value again is answered with 200 but leaves no entry, so four requests give three
    // entries.
    ASSERT_EQ(Change("/api/settings", session_, {{"key", "minClientVersion"}, {"value", 2}}).status, 200);
    ASSERT_EQ(
        Change("/api/settings", session_, {{"key", "idfaAuthorizationDesc"}, {"value", nullptr}}).status,
        200);
    json entries = Get("/api/audit", session_).body["entries"];
    ASSERT_EQ(entries.size(), 3u) << "setting the value it has already writes nothing: " << entries;
    // The newest entry comes first, so the last request is at index 0. A field inside the settings
    // object is named with its prefix, a top-level one such as minClientVersion without.
    EXPECT_EQ(entries[0]["what"], "settings.idfaAuthorizationDesc");
    EXPECT_EQ(entries[0]["old"], "97% of users want to see tailored ads.");
    EXPECT_EQ(entries[0]["new"], nullptr);
    EXPECT_EQ(entries[1]["what"], "minClientVersion");
    EXPECT_EQ(entries[1]["old"], 0);
    EXPECT_EQ(entries[1]["new"], 2);
    EXPECT_EQ(entries[1]["at"], kStartMs + 60000);
    EXPECT_EQ(entries[2]["what"], "settings.idfaAuthorizationInterval");
    EXPECT_EQ(entries[2]["old"], 3);
    EXPECT_EQ(entries[2]["new"], 7);
    EXPECT_EQ(entries[2]["at"], kStartMs);
    for (const json& entry : entries) EXPECT_EQ(entry["who"], kAdmin);
    EXPECT_EQ(Get("/api/audit?limit=1", session_).body["entries"].size(), 1u);
    EXPECT_EQ(Get("/api/audit?limit=0", session_).status, 400);
}

TEST_F(DashboardChangesTest, TheNextHandshakeCarriesTheChangedValues) {
    ASSERT_EQ(Change("/api/settings", session_, {{"key", "idfaAuthorizationInterval"}, {"value", 7}}).status,
              200);
    ASSERT_EQ(Change("/api/settings", session_, {{"key", "minClientVersion"}, {"value", 1.5}}).status, 200);
    ASSERT_EQ(Change("/api/settings", session_, {{"key", "qualitySetting"}, {"value", 4}}).status, 200);
    ASSERT_EQ(Change("/api/settings", session_, {{"key", "liveTuneEnabled"}, {"value", false}}).status, 200);
    json answer = Handshake();
    // settings and gameSettings travel as JSON text inside the JSON answer and need a second
    // parse; qualitySetting is a plain number beside them.
    json settings = json::parse(answer["settings"].get<std::string>());
    EXPECT_EQ(settings["idfaAuthorizationInterval"], 7);
    EXPECT_EQ(settings["idfaAuthorizationEnabled"], true) << "the other keys stay";
    json gameSettings = json::parse(answer["gameSettings"].get<std::string>());
    EXPECT_EQ(gameSettings["minClientVersion"], 1.5);
    EXPECT_EQ(gameSettings["liveTuneEnabled"], false);
    EXPECT_EQ(gameSettings["trackProgress"], true);
    EXPECT_EQ(answer["qualitySetting"], 4);
}

TEST_F(DashboardChangesTest, NewPlayersFollowTheSharesAndPlayersKeepTheirCells) {
    EXPECT_EQ(Change("/api/abtest", session_, {{"shares", {1, 1}}}).status, 400) << "no test runs yet";
    StopServer();
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // server starts and reads it.
    std::ofstream(dataDir_ / "game.json") << R"({"abTest": {"id": 3, "groups": 2}})";
    StartServer();
    int64_t first = Handshake("device-1")["abTestGroup"];
    EXPECT_EQ(first, 1);

    // Refused in turn: too few shares, a sum of zero, a negative share, one above the limit, a
    // fraction, and a text in place of an array.
    for (const json& shares : {json::array({1}), json::array({0, 0}), json::array({1, -1}),
                               json::array({1, 1001}), json::array({1, 1.5}), json("1,1")}) {
        EXPECT_EQ(Change("/api/abtest", session_, {{"shares", shares}}).status, 400) << shares;
    }
    // With shares of 0 and 1 every new player must land in group 2, which makes the outcome
    // certain for the three devices below. The old value shows that a test without shares in
    // game.json starts with equal ones.
    DashboardAnswer changed = Change("/api/abtest", session_, {{"shares", {0, 1}}});
    ASSERT_EQ(changed.status, 200) << changed.text;
    EXPECT_EQ(changed.body["old"], json::array({1, 1}));
    for (const char* device : {"device-2", "device-3", "device-4"})
        EXPECT_EQ(Handshake(device)["abTestGroup"], 2) << device;
    // Under the new shares this player would get group 2, so a 1 proves that the stored group is
    // used.
    EXPECT_EQ(Handshake("device-1")["abTestGroup"], first) << "a player keeps the cell it was given";

    json view = Get("/api/abtest", session_).body;
    EXPECT_EQ(view["test"]["shares"], json::array({0, 1}));
    // Groups count from 1 but the array from 0: cells[0] is group 1 with device-1, cells[1] is
    // group 2 with the other three.
    EXPECT_EQ(view["cells"][0]["players"], 1);
    EXPECT_EQ(view["cells"][1]["players"], 3);
    json audit = Get("/api/audit", session_).body["entries"];
    ASSERT_FALSE(audit.empty());
    EXPECT_EQ(audit[0]["what"], "abTest.shares");
    EXPECT_EQ(audit[0]["new"], json::array({0, 1}));
}

TEST_F(DashboardChangesTest, AChangeOutlivesARestartUntilGameJsonChangesThatField) {
    // SetUp has already started the server without this file, so it has to stop and start again to
    // read it.
    StopServer();
    std::ofstream(dataDir_ / "game.json")
        << R"({"settings": {"idfaAuthorizationInterval": 3}, "minClientVersion": 1})";
    StartServer();
    ASSERT_EQ(Change("/api/settings", session_, {{"key", "idfaAuthorizationInterval"}, {"value", 8}}).status,
              200);
    ASSERT_EQ(Change("/api/settings", session_, {{"key", "minClientVersion"}, {"value", 2}}).status, 200);

    // The file still says 3 and 1 while the dashboard has set 8 and 2; a restart must not take the
    // file's values for new ones.
    StopServer();
    StartServer();
    json answer = Handshake();
    EXPECT_EQ(json::parse(answer["settings"].get<std::string>())["idfaAuthorizationInterval"], 8)
        << "an unchanged game.json leaves the dashboard's values";
    EXPECT_EQ(json::parse(answer["gameSettings"].get<std::string>())["minClientVersion"], 2);

    StopServer();
    // Only minClientVersion differs from the file read before, 1 then and 3 now. The interval is
    // still 3 there, so the dashboard's 8 stays, although it differs from the file.
    std::ofstream(dataDir_ / "game.json")
        << R"({"settings": {"idfaAuthorizationInterval": 3}, "minClientVersion": 3})";
    StartServer();
    answer = Handshake();
    EXPECT_EQ(json::parse(answer["settings"].get<std::string>())["idfaAuthorizationInterval"], 8);
    EXPECT_EQ(json::parse(answer["gameSettings"].get<std::string>())["minClientVersion"], 3)
        << "the field the file changed wins";
    json audit = Get("/api/audit", session_).body["entries"];
    ASSERT_FALSE(audit.empty());
    // A value taken from the file is audited under the file's name. The old value is 2, the one
    // set on the dashboard, not the 1 the file held before.
    EXPECT_EQ(audit[0]["who"], "game.json");
    EXPECT_EQ(audit[0]["what"], "minClientVersion");
    EXPECT_EQ(audit[0]["old"], 2);
    EXPECT_EQ(audit[0]["new"], 3);
}

}  // namespace
}  // namespace gmserver::testing
