#include "app/sim/svg_chart.h"

#include <gtest/gtest.h>

namespace {

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

app::sim::LevelSummary Level(std::string name, int won, int finished, double seconds) {
    app::sim::LevelRuns runs{std::move(name), finished, {}, {}};
    for (int i = 0; i < finished; ++i)
        runs.results.push_back({1, runs.name, i < won, seconds, 2, 1, 2, std::nullopt});
    return app::sim::Summarise(runs);
}

TEST(SvgChart, NiceTicksReachTheMaximumInRoundSteps) {
    EXPECT_EQ(app::sim::NiceTicks(47), (std::vector<double>{0, 10, 20, 30, 40, 50}));
    EXPECT_EQ(app::sim::NiceTicks(100), (std::vector<double>{0, 20, 40, 60, 80, 100}));
    EXPECT_EQ(app::sim::NiceTicks(3.1), (std::vector<double>{0, 1, 2, 3, 4}));
    // No time at all (every run failed): still an axis to draw.
    EXPECT_GE(app::sim::NiceTicks(0).size(), 2u);
    EXPECT_NEAR(app::sim::NiceTicks(0).back(), 1.0, 1e-9);
}

// Both series, the axes' labels, every level named once (escaped), and a gap where a level has no result.
TEST(SvgChart, DrawsBothSeriesOverTheLevelListWithAGapForLevelsWithoutResults) {
    std::vector<app::sim::LevelSummary> levels = {Level("Meadow", 9, 10, 20), Level("Desert", 6, 10, 35),
                                                  Level("A&B<1>", 0, 0, 0), Level("Storm", 2, 10, 80)};
    std::string svg = app::sim::BalanceChartSvg({{"hungry", levels}}, "10 runs per level, seed \"7\"");
    EXPECT_TRUE(svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\"")) << svg.substr(0, 80);
    EXPECT_TRUE(svg.ends_with("</svg>\n"));
    EXPECT_NE(svg.find("3. A&amp;B&lt;1&gt;"), std::string::npos);
    EXPECT_EQ(svg.find("A&B"), std::string::npos);
    EXPECT_NE(svg.find("seed &quot;7&quot;"), std::string::npos);
    for (const char* label :
         {">Win rate<", ">Median match time<", ">100%<", ">0%<", ">80 s<", "1. Meadow", "4. Storm"})
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    // Two series of three points each; the gap splits each line into a run of two and a lone point.
    EXPECT_EQ(Count(svg, "<circle"), 6);
    EXPECT_EQ(Count(svg, "<polyline"), 2);
    // The band: one polygon for the first two levels, a bar for the lone last one.
    EXPECT_EQ(Count(svg, "<polygon"), 2);
}

// Each bot mode is a curve of its own in both panels, named in the legend.
TEST(SvgChart, DrawsOneCurveABotMode) {
    std::vector<app::sim::LevelSummary> hungry = {Level("Meadow", 9, 10, 20), Level("Storm", 5, 10, 50)};
    std::vector<app::sim::LevelSummary> fasting = {Level("Meadow", 6, 10, 15), Level("Storm", 1, 10, 30)};
    std::string svg = app::sim::BalanceChartSvg({{"hungry", hungry}, {"fasting", fasting}}, "");
    EXPECT_EQ(Count(svg, "<polyline"), 4);
    EXPECT_EQ(Count(svg, "<polygon"), 2);
    EXPECT_NE(svg.find(">hungry<"), std::string::npos);
    EXPECT_NE(svg.find(">fasting<"), std::string::npos);
    EXPECT_EQ(Count(svg, "1. Meadow"), 1);
}

TEST(SvgChart, EscapesEveryMarkupCharacter) {
    EXPECT_EQ(app::sim::XmlEscape("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&apos;");
}

}  // namespace
