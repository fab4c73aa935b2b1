/*
 * Checks how markup becomes runs of text with one look each, first through the parser alone and
 * then through the Text component. The parser starts from a base colour and weight, changes them
 * at opening tags and goes back at closing ones, and leaves anything it does not recognise as
 * text. The component offers the runs for its current text, colour and rich text switch, and finds
 * links by the boxes it was given.
 */
#include <gtest/gtest.h>

#include "engine/ui/rich_text.h"
#include "engine/ui/text.h"
#include "ui_support.h"

using namespace engine;

namespace {

const Color kWhite = Color::White();
const Color kRed{1, 0, 0, 1};
const Color kTeal{0, 0.5f, 0.5f, 1};

TEST(UiRichText, TagsSplitTheTextIntoRuns) {
    Color teal;
    // Parsed rather than written as 0.5, because hex 80 is 128 / 255, about 0.502, and the runs
    // are compared for equality.
    ASSERT_TRUE(Color::FromHex("#008080", teal));
    struct Case {
        const char* markup;
        std::vector<TextRun> runs;
    };
    // A size of 0 means that no size tag applied. A tag left open still works up to the end of the
    // text, while a closing tag with no opener is kept as text.
    const Case cases[] = {
        {"plain", {{"plain", kWhite, false, 0, ""}}},
        {"a <b>bold</b> word",
         {{"a ", kWhite, false, 0, ""}, {"bold", kWhite, true, 0, ""}, {" word", kWhite, false, 0, ""}}},
        {"<color=#FF0000>red</color>", {{"red", kRed, false, 0, ""}}},
        {"<color=\"#008080\">x<b>y</b></color>z",
         {{"x", teal, false, 0, ""}, {"y", teal, true, 0, ""}, {"z", kWhite, false, 0, ""}}},
        {"<color=red>r</color>", {{"r", kRed, false, 0, ""}}},
        {"read <link=\"terms\">the terms</link>.",
         {{"read ", kWhite, false, 0, ""},
          {"the terms", kWhite, false, 0, "terms"},
          {".", kWhite, false, 0, ""}}},
        {"<size=20>s</size>", {{"s", kWhite, false, 20, ""}}},
        {"LEVEL 7\nCOMPLETED!", {{"LEVEL 7\nCOMPLETED!", kWhite, false, 0, ""}}},
        // What is not a tag stays as written.
        {"1 < 2 and 3 > 2", {{"1 < 2 and 3 > 2", kWhite, false, 0, ""}}},
        {"<i>x</i>", {{"<i>x</i>", kWhite, false, 0, ""}}},
        {"</b>x", {{"</b>x", kWhite, false, 0, ""}}},
        {"<color=#GG0000>x</color>", {{"<color=#GG0000>x</color>", kWhite, false, 0, ""}}},
        {"<b>open", {{"open", kWhite, true, 0, ""}}},
        {"a <<b>b</b>", {{"a <", kWhite, false, 0, ""}, {"b", kWhite, true, 0, ""}}},
        {"", {}},
    };
    for (auto& c : cases) EXPECT_EQ(ParseRichText(c.markup, kWhite, false), c.runs) << c.markup;
    (void)kTeal;
}

TEST(UiRichText, ClosingATagRestoresTheLookBeforeIt) {
    // Closing the inner colour must go back to red, not to the base white, so earlier looks have
    // to be remembered in nested order.
    auto runs = ParseRichText("<color=red>a<color=#0000FF>b</color>c</color>d", kWhite, true);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[1].color, Color(0, 0, 1, 1));
    EXPECT_EQ(runs[2].color, kRed);
    EXPECT_EQ(runs[3].color, kWhite);
    EXPECT_TRUE(runs[3].bold) << "the base style stays";
}

class UiTextTest : public ui_test::UiTest {};

TEST_F(UiTextTest, RunsFollowTheTextAndItsRichTextSwitch) {
    GameObject* canvas = MakeCanvas("Canvas");
    auto* text = GameObject::Create("Label", &canvas->transform())->AddComponent<Text>();
    text->SetText("<b>Hi</b>");
    ASSERT_EQ(text->Runs().size(), 1u);
    EXPECT_TRUE(text->Runs()[0].bold);
    text->SetRichText(false);
    EXPECT_EQ(text->Runs()[0].text, "<b>Hi</b>");
    // Runs were already read above, so a later colour change must reach them as well.
    text->SetColor(kRed);
    EXPECT_EQ(text->Runs()[0].color, kRed);

    // The box spans 10 to 60 across and 10 to 30 up, so {30, 20} is inside and {5, 5} is not; a
    // miss gives an empty optional.
    text->SetLinkBoxes({{"terms", {10, 10, 50, 20}}});
    EXPECT_EQ(text->FindLinkAt({30, 20}), "terms");
    EXPECT_FALSE(text->FindLinkAt({5, 5}).has_value());
}

}  // namespace
