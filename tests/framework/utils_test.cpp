#include <gtest/gtest.h>

#include "framework/utils/kes_log.h"
#include "framework/utils/serializable_dictionary.h"
#include "framework/utils/singleton_behaviour.h"
#include "support/runtime_fixture.h"

using namespace KestroLog;

namespace {

struct DebugModeOn {
    DebugModeOn() { KesLog::IsDebugModeOn = true; }
    ~DebugModeOn() { KesLog::IsDebugModeOn = false; }
};

TEST(KesLog, LevelsFormatAndTheMasterSwitch) {
    engine::Log::SetConsoleEnabled(false);
    struct Case {
        DebugLevels level;
        std::vector<std::string> printed;
    };
    for (auto c : std::vector<Case>{{DebugLevels::Info, {"i", "w", "e"}},
                                    {DebugLevels::Warning, {"w", "e"}},
                                    {DebugLevels::Debug, {"d", "i", "w", "e"}}}) {
        DebugModeOn on;
        engine::LogCapture cap;
        KesLog log("PanelManager", c.level);
        log.Debug("d");
        log.Info("i");
        log.Warning("w");
        log.Error("e");
        std::vector<std::string> printed;
        for (auto& l : cap.Lines()) printed.push_back(l.text.substr(l.text.size() - 1));
        EXPECT_EQ(printed, c.printed) << static_cast<int>(c.level);
    }
    {
        DebugModeOn on;
        engine::LogCapture cap;
        KesLog log("PanelManager", DebugLevels::Debug);
        log.Info("opened");
        log.Warning("late", "Open");
        log.Debug("dbg");
        KesLog unnamed("", DebugLevels::Info);
        unnamed.Error("bare");
        ASSERT_EQ(cap.Lines().size(), 4u);
        EXPECT_EQ(cap.Lines()[0].text, "[PanelManager] : opened");
        EXPECT_EQ(cap.Lines()[0].type, engine::LogType::Log);
        EXPECT_EQ(cap.Lines()[1].text, "[PanelManager] [Open]: late");
        EXPECT_EQ(cap.Lines()[1].type, engine::LogType::Warning);
        EXPECT_EQ(cap.Lines()[2].text, "[DEBUG] [PanelManager] : dbg");
        EXPECT_EQ(cap.Lines()[2].type, engine::LogType::Warning);
        EXPECT_EQ(cap.Lines()[3].text, ": bare");
        EXPECT_EQ(cap.Lines()[3].type, engine::LogType::Error);
    }
    engine::LogCapture cap;
    KesLog("X", DebugLevels::Debug).Error("silent");
    EXPECT_TRUE(cap.Lines().empty()) << "nothing prints while the switch is off";
    engine::Log::SetConsoleEnabled(true);
}

using KestroUtils::SerializableDictionary::SerializableDictionary;

TEST(SerializableDictionary, RoundTripAndDamagedStoredForms) {
    SerializableDictionary<std::string, int> map;
    map.Add("a", 1);
    map["b"] = 2;
    nlohmann::json stored = map.ToJson();
    EXPECT_EQ(stored, nlohmann::json::parse(R"({"m_keys":["a","b"],"m_values":[1,2]})"));
    SerializableDictionary<std::string, int> back;
    EXPECT_TRUE(back.FromJson(stored));
    EXPECT_EQ(back.Dictionary(), map.Dictionary());
    EXPECT_FALSE(back.HasStoredArrays());

    EXPECT_FALSE(back.FromJson(nlohmann::json::parse(R"({"m_keys":["x","y","z"],"m_values":[7,8]})")));
    EXPECT_EQ(back.Dictionary(), map.Dictionary()) << "mismatched arrays change nothing";
    EXPECT_FALSE(back.FromJson(nlohmann::json::parse(R"({"m_keys":["x"],"m_values":["not a number"]})")));
    EXPECT_EQ(back.Dictionary(), map.Dictionary());

    EXPECT_TRUE(back.FromJson(nlohmann::json::parse(R"({"m_keys":["k","k"],"m_values":[1,2]})")));
    EXPECT_EQ(back.At("k"), 2) << "a later duplicate key wins";
    EXPECT_EQ(back.Count(), 1);
}

class Boss : public KestroUtils::SingletonBehaviour<Boss> {
public:
    BUMPA_COMPONENT(Boss)
    int awakes = 0;
    void OnAwake() override { ++awakes; }
};

class SingletonTest : public testing_support::RuntimeTest {};

TEST_F(SingletonTest, FoundOnFirstUseAwokenOnceAndCopiesRemoveThemselves) {
    EXPECT_EQ(Boss::Instance(), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "is needed in the scene, but there is none."));
    log.Clear();

    Boss* first;
    {
        // Built in one batch: the first access finds the boss before its own creation step.
        engine::Scene::AwakeBatch batch(scene());
        first = engine::GameObject::Create("boss")->AddComponent<Boss>();
        EXPECT_EQ(Boss::Instance(), first);
        EXPECT_EQ(first->awakes, 1);
    }
    EXPECT_EQ(first->awakes, 1) << "its creation step does not run OnAwake again";
    engine::GameObject* copy = engine::GameObject::Create("copy");
    copy->AddComponent<Boss>();
    Step();
    EXPECT_EQ(scene().FindRoot("copy"), nullptr);
    EXPECT_EQ(Boss::Instance(), first);
    EXPECT_EQ(first->awakes, 1);
    EXPECT_FALSE(log.Contains(engine::LogType::Error, "needed"));
}

}  // namespace
