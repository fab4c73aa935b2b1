/*
 * Checks pointer scripts from text to delivered events. The parsing tests cover the error messages
 * and the order of the events; the window test builds a full-screen target, feeds a script frame
 * by frame and compares what the target recorded. Script positions count y from the top, while the
 * handlers receive it counted from the bottom.
 */
#include "app/pointer_script.h"

#include <gtest/gtest.h>

#include "app/window_fixture.h"
#include "engine/platform/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"

using app::PointerScript;

namespace {

TEST(PointerScriptParse, BadLinesNameTheLineAndKeepNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {"{\"frame\": 1, \"type\": \"down\", \"x\": 1, \"y\": 2}\nnot json", "t:2: not a JSON object"},
        {"[1, 2]", "t:1: not a JSON object"},
        {"{\"type\": \"down\", \"x\": 1, \"y\": 2}", "t:1: \"frame\" must be a whole number from 0"},
        {"{\"frame\": -3, \"type\": \"down\", \"x\": 1, \"y\": 2}",
         "t:1: \"frame\" must be a whole number from 0"},
        {"{\"frame\": 1.5, \"type\": \"down\", \"x\": 1, \"y\": 2}",
         "t:1: \"frame\" must be a whole number from 0"},
        {"{\"frame\": 1, \"type\": \"tap\", \"x\": 1, \"y\": 2}",
         "t:1: \"type\" must be \"down\", \"drag\" or \"up\", not \"tap\""},
        {"{\"frame\": 1, \"type\": \"up\", \"x\": \"1\", \"y\": 2}", "t:1: \"x\" must be a number"},
        {"{\"frame\": 1, \"type\": \"up\", \"x\": 1}", "t:1: \"y\" must be a number"},
    };
    for (auto [text, expected] : cases) {
        PointerScript script;
        std::string error;
        EXPECT_FALSE(script.Parse(text, "t", error)) << text;
        EXPECT_EQ(error, expected);
        EXPECT_TRUE(script.Empty());
    }
    PointerScript script;
    std::string error;
    EXPECT_FALSE(script.Load("/nonexistent/drag.jsonl", error));
    EXPECT_EQ(error, "/nonexistent/drag.jsonl: No such file or directory");
}

TEST(PointerScriptParse, EventsAreOrderedByFrameKeepingTheFileOrderWithinOne) {
    PointerScript script;
    std::string error;
    // The frames come as 9, 5, 5 and must end as 5, 5, 9, with the down still before the drag. The
    // text also has a blank line and a "\r\n" ending, both of which the parser has to accept.
    ASSERT_TRUE(
        script.Parse("{\"frame\": 9, \"type\": \"up\", \"x\": 0, \"y\": 0}\n\n"
                     "{\"frame\": 5, \"type\": \"down\", \"x\": 1, \"y\": 1}\r\n"
                     "{\"frame\": 5, \"type\": \"drag\", \"x\": 2, \"y\": 2}\n",
                     "t", error))
        << error;
    ASSERT_EQ(script.Events().size(), 3u);
    EXPECT_EQ(script.Events()[0].type, PointerScript::Type::Down);
    EXPECT_EQ(script.Events()[1].type, PointerScript::Type::Drag);
    EXPECT_EQ(script.Events()[2].frame, 9);
}

/// Records what reaches a full-screen target through the event system.
class Recorder : public engine::Component,
                 public engine::IPointerDownHandler,
                 public engine::IDragHandler,
                 public engine::IPointerUpHandler {
public:
    BUMPA_COMPONENT(Recorder)
    std::vector<std::string> seen;
    void OnPointerDown(const engine::PointerEventData& d) override { Add("down", d); }
    void OnDrag(const engine::PointerEventData& d) override { Add("drag", d); }
    void OnPointerUp(const engine::PointerEventData& d) override { Add("up", d); }

private:
    // Writes one entry such as "down 270,260 @12": the kind, the position cut to whole pixels, and
    // the clock's frame count at the moment of delivery, so that a late event fails the comparison
    // as a misplaced one does.
    void Add(const char* what, const engine::PointerEventData& d) {
        seen.push_back(std::string(what) + " " + std::to_string(int(d.position.x)) + "," +
                       std::to_string(int(d.position.y)) + " @" +
                       std::to_string(engine::Runtime::Current().clock().FrameCount()));
    }
};

// In the shared window's runtime, since the window keeps one for the whole run.
class PointerScriptFeed : public window_testing::WindowFixture {};

TEST_F(PointerScriptFeed, EventsReachTheTargetInTheirFramesWithYFlipped) {
    auto* canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    auto* target = engine::GameObject::Create("Target", &canvas->transform());
    auto* rt = target->AddComponent<engine::RectTransform>();
    // Anchors at opposite corners with no extra size stretch the target over the whole canvas, so
    // every scripted position lands on it.
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    target->AddComponent<engine::Image>();
    auto* recorder = target->AddComponent<Recorder>();
    auto* es = engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    es->SetPixelDragThreshold(0);

    PointerScript script;
    std::string error;
    ASSERT_TRUE(
        script.Parse("{\"frame\": 2, \"type\": \"down\", \"x\": 270, \"y\": 700}\n"
                     "{\"frame\": 3, \"type\": \"drag\", \"x\": 270, \"y\": 600}\n"
                     "{\"frame\": 5, \"type\": \"up\", \"x\": 270, \"y\": 600}\n",
                     "t", error));
    // The window's clock does not start at zero for this test, so the expected frames are counted
    // from here.
    int64_t start = app->runtime().clock().FrameCount();
    for (int frame = 1; frame <= 6; ++frame) {
        // Feeding comes before the frame is run, so an event marked for frame 2 is handled within
        // the second frame and recorded as start + 2. Swapping the two calls would deliver it one
        // frame late.
        script.Feed(frame, [this](float x, float y) { return app->WindowToScreen(x, y); });
        Frames(1);
    }
    EXPECT_TRUE(script.Finished());
    auto at = [&](int frame) { return " @" + std::to_string(start + frame); };
    // The screen is 960 pixels high here, so y 700 becomes 960 - 700 = 260 and y 600 becomes 360.
    // Frames 4 and 6 have no events and must add no entries.
    EXPECT_EQ(recorder->seen, (std::vector<std::string>{"down 270,260" + at(2), "drag 270,360" + at(3),
                                                        "up 270,360" + at(5)}));
    // The conversion used without a window must give the same point as the window's own did for
    // the down event.
    EXPECT_EQ(PointerScript::HeadlessToScreen(270, 700), (engine::Vector2{270, 260}));
}

}  // namespace
