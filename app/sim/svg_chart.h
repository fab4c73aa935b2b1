#pragma once
// The balance chart as an SVG document: win rate (with its 95 % interval as a band) above, median match
// time below, both over the level list, one curve per bot mode, so a break in the difficulty curve and
// the gap that eating makes show at a glance.
#include <string>
#include <vector>

#include "app/sim/sim_stats.h"

namespace app::sim {

/// One curve of the chart: a bot mode's summaries over the level list.
struct ChartSeries {
    std::string label;
    std::vector<LevelSummary> levels;
};

/// The whole document. `subtitle` goes under the title (the runs and the seed, say). The levels are named
/// after the first series; every series covers the same list. Levels without a finished run leave a gap
/// in both lines.
std::string BalanceChartSvg(const std::vector<ChartSeries>& series, const std::string& subtitle);

/// `text` with &, <, >, " and ' written as entities, for text and attribute values.
std::string XmlEscape(const std::string& text);

/// Round tick steps (1, 2 or 5 times a power of ten) from 0 to at least `max`, about `count` of them.
std::vector<double> NiceTicks(double max, int count = 5);

}  // namespace app::sim
