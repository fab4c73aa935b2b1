/*
 * Pins the replay text format from both sides. A header, events of seven kinds and an end line are
 * written, parsed and written again, and both texts must agree. Then broken texts go through
 * ParseReplay one by one, and the message must name the source and, where a line is at fault, its
 * number. Events carry frames from 1 upwards that may not go back, and the end line closes the
 * file.
 */
#include "app/replay_file.h"

#include <gtest/gtest.h>

#include <regex>

using app::Replay;
using app::ReplayEvent;

namespace {

const char* kHeader =
    "{\"replay\": 1, \"version\": \"1.0 (x)\", \"seed\": 18446744073709551615, \"screen\": [540, 960, 96], "
    "\"keyboard\": false, \"fixedStep\": true, \"offline\": false, \"gm\": false, \"level\": \"\", "
    "\"prefs\": []}\n";

TEST(ReplayFile, LinesWrittenReadBackExactly) {
    app::ReplayHeader h;
    h.version = "1.0 (abc)";
    // The largest unsigned 64-bit number. Read by way of a double it would be rounded to 2^64 and
    // not come back.
    h.seed = 18446744073709551615ull;
    h.screenWidth = 1080, h.screenHeight = 1920, h.dpi = 160.25f;
    h.keyboard = true, h.fixedStep = false, h.offline = true, h.level = "Stress";
    // One preference of each type, with values that are easy to spoil: 1 << 40 does not fit in 32
    // bits, and the string holds quotes, brackets, a line break and a two-byte UTF-8 letter, all
    // within a header that must stay one line.
    h.prefs = {{"A", engine::PrefType::Int, -7, 0, ""},
               {"B", engine::PrefType::Int64, int64_t(1) << 40, 0, ""},
               {"C", engine::PrefType::Float, 0, 0.1f, ""},
               {"D", engine::PrefType::String, 0, 0, "{\"json\": [1]}\n\xc3\xa9"}};
    std::vector<ReplayEvent> events(9);
    events[0].pointer = engine::EventSystem::PointerKind::Move, events[0].pointerId = 2;
    // 349.9000244140625 is exactly a float, one step above the float nearest to 349.9, so
    // shortening it to 349.9 would read back as its neighbour. 1/3 likewise needs enough digits.
    events[0].position = {349.9000244140625f, 1.0f / 3.0f};
    events[1].type = ReplayEvent::Type::Key, events[1].key = engine::KeyCode::Z, events[1].on = true;
    events[2].type = ReplayEvent::Type::Key, events[2].key = engine::KeyCode::KeypadMinus;
    events[3].type = ReplayEvent::Type::Screen, events[3].width = 7, events[3].height = 9,
    events[3].dpi = 1.5f;
    events[4].type = ReplayEvent::Type::Step, events[4].dt = 0.0213f;
    events[5].type = ReplayEvent::Type::Focus, events[5].on = false;
    events[6].type = ReplayEvent::Type::Pause, events[6].on = true;
    events[7].type = ReplayEvent::Type::Option, events[7].option = "Level", events[7].value = -3;
    events[8].type = ReplayEvent::Type::Option, events[8].option = "ClearPreferences";
    std::string text = app::HeaderLine(h) + "\n";
    for (size_t i = 0; i < events.size(); ++i) {
        // Frames run from 1 to 9 in list order, because the parser refuses frame 0 and any step
        // back.
        events[i].frame = int64_t(i) + 1;
        text += app::EventLine(events[i]) + "\n";
    }
    text += app::EndLine({40, "0123456789abcdef"}) + "\n";

    Replay r;
    std::string error;
    ASSERT_TRUE(app::ParseReplay(text, "r", r, error)) << error;
    // Writing the parsed header again compares the fields that have no check of their own.
    EXPECT_EQ(app::HeaderLine(r.header), app::HeaderLine(h));
    EXPECT_EQ(r.header.prefs[2].real, 0.1f);
    ASSERT_EQ(r.events.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(app::EventLine(r.events[i]), app::EventLine(events[i]));
    EXPECT_EQ(r.events[0].position.x, 349.9000244140625f);
    EXPECT_EQ(r.events[4].dt, 0.0213f);
    EXPECT_EQ(r.events[7].value, -3);
    EXPECT_FALSE(r.events[8].value);
    ASSERT_TRUE(r.end);
    EXPECT_EQ(r.Frames(), 40);
    EXPECT_EQ(r.end->digest, "0123456789abcdef");
}

TEST(ReplayFile, BrokenFilesNameTheFileAndLine) {
    const std::string h = kHeader;
    const std::pair<std::string, const char*> cases[] = {
        {"", "r: empty: no replay header"},
        {"{\"frame\": 1, \"dt\": 0.1}\n", "r:1: the first line is not a replay header (no \"replay\")"},
        {"{\"replay\": 2}\n", "r:1: replay format 2 is not known to this build (1)"},
        {"{\"replay\": 1, \"version\": \"v\", \"seed\": -1}\n",
         "r:1: \"seed\" must be a whole number from 0 to 18446744073709551615"},
        {h + "\n{\"frame\": 3, \"pointer\": \"down\", \"id\": 0, \"x\": 1, \"y\": 2}\nnot json\n",
         "r:4: not a JSON object"},
        {h + "{\"frame\": 0, \"pointer\": \"down\", \"id\": 0, \"x\": 1, \"y\": 2}\n",
         "r:2: \"frame\" must be a whole number from 1 to 2000000000"},
        {h + "{\"frame\": 1, \"pointer\": \"tap\", \"id\": 0, \"x\": 1, \"y\": 2}\n",
         "r:2: \"pointer\" must be \"down\", \"move\" or \"up\""},
        {h + "{\"frame\": 1, \"pointer\": \"up\", \"id\": 0, \"x\": 1}\n", "r:2: \"y\" is missing"},
        {h + "{\"frame\": 1, \"key\": \"F13\", \"down\": true}\n",
         "r:2: \"key\" must be a key name such as \"Escape\" or \"A\", not \"F13\""},
        {h + "{\"frame\": 1, \"dt\": 2}\n", "r:2: \"dt\" must be a finite number in range"},
        {h + "{\"frame\": 1, \"screen\": [0, 10, 96]}\n",
         "r:2: \"screen\" must be [width, height, dpi] with sizes from 1 to 65536 and a positive dpi"},
        {h + "{\"frame\": 1, \"jump\": true}\n",
         "r:2: not an event (pointer, key, screen, dt, focus, pause or option)"},
        {h + "{\"frame\": 5, \"focus\": true}\n{\"frame\": 4, \"focus\": false}\n",
         "r:3: frame 4 comes after frame 5; events go in frame order"},
        {h + "{\"frame\": 5, \"focus\": true}\n{\"end\": 4, \"digest\": \"d\"}\n",
         "r:3: the end frame comes before the last event's frame"},
        {h + "{\"end\": 4, \"digest\": \"d\"}\n{\"frame\": 5, \"focus\": true}\n",
         "r:3: nothing may follow the end line"},
    };
    for (const auto& [text, expected] : cases) {
        Replay r;
        std::string error;
        EXPECT_FALSE(app::ParseReplay(text, "r", r, error)) << text;
        EXPECT_EQ(error, expected);
    }
    // A level the game would play instead, or a file outside its levels.
    for (const char* level : {"Moon", "../Levels/Level_Meadow", "/etc/passwd"}) {
        std::string text =
            std::regex_replace(h, std::regex("\"level\": \"\""), std::string("\"level\": \"") + level + "\"");
        Replay r;
        std::string error;
        EXPECT_FALSE(app::ParseReplay(text, "r", r, error)) << text;
        // Only the start of the message is fixed; what follows "in " is left open.
        EXPECT_TRUE(error.starts_with(std::string("r:1: \"level\": no level '") + level + "' in ")) << error;
    }
    Replay r;
    std::string error;
    // A file that cannot be opened gets the system's error text and no line number.
    EXPECT_FALSE(app::LoadReplay("/nonexistent/r.jsonl", r, error));
    EXPECT_EQ(error, "/nonexistent/r.jsonl: No such file or directory");
}

}  // namespace
