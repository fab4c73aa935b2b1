/*
 * Turns the recorded runs of each level into a plain-text table, with the failed runs listed
 * beneath it. FormatTable summarises one level at a time into a row of ready-made strings, and
 * measures the columns only once all rows exist, because a width depends on the widest cell in the
 * whole column. The small helpers write a dash for a statistic that a level has no value for, so
 * the number of cells per row never varies.
 */
#include "app/sim/sim_table.h"

#include <fmt/format.h>

#include <algorithm>

namespace app::sim {

namespace {

// Takes a fraction, not a percentage: 0.256 becomes "25.6%".
std::string Percent(double v) {
    return fmt::format("{:.1f}%", 100 * v);
}

// `format` runs only when there is a value, so the formatters passed in never have to handle an
// empty optional.
template <class T, class F>
std::string OrDash(const std::optional<T>& v, F format) {
    return v ? format(*v) : std::string("-");
}

// "0/35/80/100/-": whole percents, so the five fit one column.
std::string ByUpgrade(const LevelSummary& s) {
    std::string out;
    for (const auto& rate : s.winRateByUpgrade) {
        // An entry without a rate still adds "-", so `out` is empty only before the first entry
        // and the positions keep matching the upgrade levels in the header.
        if (!out.empty()) out += '/';
        out += OrDash(rate, [](double v) { return fmt::format("{:.0f}", 100 * v); });
    }
    return out;
}

// "8.40/21.15 s": the earliest first contact (levels that promise a quiet start are judged by it) and the
// typical one.
std::string FirstContact(const LevelSummary& s) {
    if (!s.firstContactMin || !s.firstContactMedian) return "-";
    return fmt::format("{:.2f}/{:.2f} s", *s.firstContactMin, *s.firstContactMedian);
}

}  // namespace

std::string FormatTable(const std::vector<LevelRuns>& levels, const std::string& bumpa,
                        const std::string& botMode) {
    // The cells must follow the order and number of `header`, since the width pass reads
    // `r.cells[c]` for every header column.
    struct Row {
        std::vector<std::string> cells;
    };
    const std::vector<std::string> header = {"Level",
                                             "Runs",
                                             "Won",
                                             "Win rate",
                                             "95% interval",
                                             "Median time",
                                             "Median peak",
                                             "Eliminated/run",
                                             "Won by peak upgrade 0/1/2/3/4",
                                             "First contact min/median",
                                             fmt::format("Ended in {:g} s", kMeetSeconds),
                                             "Failed"};
    std::vector<Row> rows;
    for (const LevelRuns& level : levels) {
        LevelSummary s = Summarise(level);
        rows.push_back(
            {{s.name, std::to_string(s.runs), std::to_string(s.won), OrDash(s.winRate, Percent),
              OrDash(s.winInterval, [](Interval i) { return Percent(i.low) + " - " + Percent(i.high); }),
              OrDash(s.medianSeconds, [](double v) { return fmt::format("{:.2f} s", v); }),
              OrDash(s.medianPeakUpgrade, [](double v) { return fmt::format("{:.1f}", v); }),
              OrDash(s.eliminatedPerRun, [](double v) { return fmt::format("{:.2f}", v); }), ByUpgrade(s),
              FirstContact(s), OrDash(s.endedInTime, Percent), std::to_string(s.failed)}});
    }
    std::vector<size_t> width(header.size());
    for (size_t c = 0; c < header.size(); ++c) {
        width[c] = header[c].size();
        for (const Row& r : rows) width[c] = std::max(width[c], r.cells[c].size());
    }
    // The name reads left-aligned, the figures right-aligned so their points line up.
    auto line = [&](const std::vector<std::string>& cells) {
        std::string out;
        for (size_t c = 0; c < cells.size(); ++c) {
            if (c) out += "  ";
            out += c == 0 ? fmt::format("{:<{}}", cells[c], width[c])
                          : fmt::format("{:>{}}", cells[c], width[c]);
        }
        while (out.ends_with(' ')) out.pop_back();
        return out + "\n";
    };
    std::string out = line(header);
    size_t total = 0;
    for (size_t w : width) total += w;
    // The rule spans the columns plus the two-space gaps between them: widths 5, 4 and 6 give 15 +
    // 2 * 2 = 19 dashes.
    out += std::string(total + 2 * (width.size() - 1), '-') + "\n";
    for (const Row& r : rows) out += line(r.cells);

    bool anyFailed = std::any_of(levels.begin(), levels.end(), [](auto& l) { return !l.failures.empty(); });
    if (anyFailed) {
        out += "\nFailed runs:\n";
        // `run` counts from zero and is shown from one; the seed is what the hint below needs to
        // play that run again.
        for (const LevelRuns& level : levels)
            for (const FailedRun& f : level.failures)
                out += fmt::format("  {} run {} (seed {}): {}\n", level.name, f.run + 1, f.seed, f.reason);
        out += fmt::format(
            "Play one again with: {} --headless --autoplay --bot {} --fast --level NAME --matches 1 --seed "
            "SEED\n",
            bumpa, botMode);
    }
    return out;
}

}  // namespace app::sim
