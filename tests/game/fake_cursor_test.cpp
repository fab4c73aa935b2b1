// The fake cursor: K and L step through the pictures with wrapping, Space swaps it with the system
// cursor, and it follows the mouse in screen pixels.
#include "game/debug/fake_cursor.h"

#include <gtest/gtest.h>

#include "engine/platform/cursor.h"
#include "engine/platform/input.h"
#include "engine/platform/screen.h"
#include "engine/resources/object_file.h"
#include "engine/ui/rect_transform.h"
#include "game/game_components.h"
#include "support/runtime_fixture.h"

namespace {

using engine::Input;
using engine::KeyCode;
using Game::Scripts::Utilities::FakeCursor;

// A canvas scaled 2:1 (a 1080×1920 layout on a 540×960 screen) holding the cursor and three pictures.
constexpr const char* kCursor =
    R"({"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
   {"type": "CanvasScaler", "fields": {"referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5}}],
 "children": [{"name": "Cursor", "active": false, "components": [
   {"type": "RectTransform", "fields": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [0, 0]}},
   {"type": "FakeCursor", "fields": {"_cursors": ["Cursor/A", "Cursor/B", "Cursor/C"]}}],
  "children": [{"name": "A", "components": [{"type": "RectTransform"}, {"type": "Image", "fields": {"sprite": "cursors/arrow"}}]},
               {"name": "B", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
               {"name": "C", "components": [{"type": "RectTransform"}, {"type": "Image", "fields": {"sprite": "cursors/touch"}}]}]}]})";

class FakeCursorTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Game::Scripts::RegisterGameComponents();
        // Input is advanced as each frame begins, so a key queued by Press is seen by the Step
        // that follows it.
        runtime->FrameBegan.Add([] { Input::BeginFrame(); });
        engine::ObjectFile file("cursor.json");
        root = file.BuildTemplate(nlohmann::json::parse(kCursor), nullptr, "Canvas");
        for (auto& e : file.Errors()) ADD_FAILURE() << e;
        // The cursor object starts inactive in the JSON, so the search has to include inactive
        // objects.
        cursor = root->GetComponentInChildren<FakeCursor>(true);
        ASSERT_NE(cursor, nullptr);
    }
    // Down and up each get a frame of their own, so pressing the same key twice in a row, as with
    // L below, counts as two presses.
    void Press(KeyCode key) {
        Input::QueueKeyDown(key);
        Step();
        Input::QueueKeyUp(key);
        Step();
    }
    /// Which pictures are shown, as a string of 0s and 1s.
    std::string Shown() const {
        std::string s;
        // Reads each picture's own flag, not its parent's, in the order of `_cursors`: "010" means
        // only the second is on.
        for (const auto& c : cursor->Cursors()) s += c->ActiveSelf() ? '1' : '0';
        return s;
    }

    engine::GameObject* root = nullptr;
    FakeCursor* cursor = nullptr;
};

TEST_F(FakeCursorTest, KAndLWrapBothWaysAndSpaceSwapsWithTheSystemCursor) {
    cursor->gameObject().SetActive(true);
    Step();
    EXPECT_FALSE(engine::Cursor::Visible());
    EXPECT_EQ(Shown(), "100");

    // The cases build on each other and can't be reordered: starting from 0, the index goes to 2,
    // 0, 1 and back to 0.
    struct Case {
        KeyCode key;
        int index;
        const char* shown;
    } cases[] = {
        {KeyCode::K, 2, "001"},  // below the first: the last
        {KeyCode::L, 0, "100"},  // past the last: the first
        {KeyCode::L, 1, "010"},
        {KeyCode::K, 0, "100"},
    };
    for (const auto& c : cases) {
        Press(c.key);
        EXPECT_EQ(cursor->currentCursor, c.index);
        EXPECT_EQ(Shown(), c.shown);
    }

    Press(KeyCode::Space);
    EXPECT_TRUE(engine::Cursor::Visible());
    EXPECT_FALSE(cursor->IsFakeCursorShown());
    EXPECT_EQ(Shown(), "000");
    // The chosen picture survives being hidden, so the second press brings back "100".
    Press(KeyCode::Space);
    EXPECT_FALSE(engine::Cursor::Visible());
    EXPECT_TRUE(cursor->IsFakeCursorShown());
    EXPECT_EQ(Shown(), "100");

    // Switching the object off must give the system cursor back, or the player would be left with
    // none.
    cursor->gameObject().SetActive(false);
    EXPECT_TRUE(engine::Cursor::Visible());
}

TEST_F(FakeCursorTest, ItFollowsTheMouseInScreenPixels) {
    // Half the layout size, so one canvas unit is half a pixel. Mouse x = 10 lies 260 pixels left
    // of the centre at 270, which is 520 canvas units; mixing up the two units would miss the
    // tolerance below by far.
    engine::Screen::Set(540, 960, 96);
    cursor->gameObject().SetActive(true);
    // Two points near opposite corners catch a wrong offset as well as a wrong scale, which a
    // single point might hide.
    for (engine::Vector2 mouse : {engine::Vector2{10, 20}, engine::Vector2{530, 950}}) {
        Input::SetMousePosition(mouse);
        Step();
        engine::Vector2 at = cursor->GetComponent<engine::RectTransform>()->ScreenPosition();
        EXPECT_NEAR(at.x, mouse.x, 0.01f);
        EXPECT_NEAR(at.y, mouse.y, 0.01f);
    }
}

}  // namespace
