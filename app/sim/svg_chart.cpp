/*
 * Draws level summaries as one SVG string: two stacked panels that share a column per level, win
 * rates above and median times below. BalanceChartSvg fixes the geometry first, taking the time
 * scale from the slowest median of all series, then appends elements from back to front, since SVG
 * paints later elements over earlier ones: background, titles and legend, grid and axes, then
 * bands and curves per series. Panel turns values into y positions, Lines turns optional points
 * into broken curves, and names and titles from outside pass through XmlEscape.
 */
#include "app/sim/svg_chart.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace app::sim {

namespace {

// Sizes in SVG units. With these, each panel is (720 - 90 - 120 - 60) / 2 = 225 high: win rate
// from y 90 to 315, time from 375 to 600, and both run from x 90 to 920.
constexpr double kWidth = 960, kHeight = 720;
constexpr double kLeft = 90, kRight = 40, kTop = 90, kBottom = 120, kGap = 60;
// One colour a series, in both panels; more series than colours reuse them.
constexpr const char* kSeriesColours[] = {"#2E86DE", "#E8702A", "#6C757D", "#2CA58D"};
// These two colour only the axis titles; the curves take theirs from kSeriesColours.
constexpr const char* kWinColour = "#2E86DE";
constexpr const char* kTimeColour = "#E8702A";
constexpr const char* kInk = "#2B2D42";
constexpr const char* kGrid = "#DDE1E8";

// A plot area: `top` and `height` in SVG units, `max` in the units of the data. `max` must be
// above zero because Y divides by it. SVG's y grows downwards, so larger values get a smaller y:
// with top 90, height 225 and max 1, a rate of 0.5 lands at 90 + 225 - 112.5 = 202.5. Values
// outside 0 to `max` land on the panel's edge.
struct Panel {
    double top, height, max;
    double Y(double v) const { return top + height - height * std::clamp(v / max, 0.0, 1.0); }
};

std::string Num(double v) {
    return fmt::format("{:.1f}", v);
}

// Polyline runs through the points that exist; a missing point ends one run and starts the next.
std::string Lines(const std::vector<std::optional<std::pair<double, double>>>& points, const char* colour) {
    std::string out, run;
    int inRun = 0;
    // A run of one point draws no line, as a polyline needs two; its circle below still marks it.
    // Both `run` and `inRun` are reset even then, or the point would join the next run across the
    // gap.
    auto flush = [&] {
        if (inRun > 1)
            out += fmt::format(R"~(<polyline fill="none" stroke="{}" stroke-width="3" points="{}"/>)~",
                               colour, run) +
                   "\n";
        run.clear();
        inRun = 0;
    };
    for (const auto& p : points) {
        if (!p) {
            flush();
            continue;
        }
        if (inRun) run += ' ';
        run += Num(p->first);
        run += ',';
        run += Num(p->second);
        ++inRun;
    }
    flush();
    for (const auto& p : points)
        if (p)
            out += fmt::format(
                       R"~(<circle cx="{}" cy="{}" r="5" fill="{}" stroke="white" stroke-width="1.5"/>)~",
                       Num(p->first), Num(p->second), colour) +
                   "\n";
    return out;
}

// The grid lines go in before the axis lines, so the horizontal axis covers the grid line at zero.
// `label` is a plain function pointer, so only lambdas without captures fit.
std::string Axes(const Panel& panel, const std::vector<double>& ticks, std::string (*label)(double),
                 const std::string& title, const char* colour) {
    double x0 = kLeft, x1 = kWidth - kRight;
    std::string out;
    for (double t : ticks) {
        double y = panel.Y(t);
        out += fmt::format(R"~(<line x1="{}" y1="{}" x2="{}" y2="{}" stroke="{}" stroke-width="1"/>)~",
                           Num(x0), Num(y), Num(x1), Num(y), kGrid) +
               "\n";
        out +=
            fmt::format(
                R"~(<text x="{}" y="{}" text-anchor="end" dominant-baseline="middle" font-size="13" fill="{}">{}</text>)~",
                Num(x0 - 8), Num(y), kInk, label(t)) +
            "\n";
    }
    out += fmt::format(R"~(<line x1="{0}" y1="{1}" x2="{0}" y2="{2}" stroke="{3}" stroke-width="1.5"/>)~",
                       Num(x0), Num(panel.top), Num(panel.top + panel.height), kInk) +
           "\n";
    out += fmt::format(R"~(<line x1="{0}" y1="{2}" x2="{1}" y2="{2}" stroke="{3}" stroke-width="1.5"/>)~",
                       Num(x0), Num(x1), Num(panel.top + panel.height), kInk) +
           "\n";
    double cy = panel.top + panel.height / 2;
    out +=
        fmt::format(
            R"~(<text x="22" y="{0}" transform="rotate(-90 22 {0})" text-anchor="middle" font-size="15" font-weight="bold" fill="{1}">{2}</text>)~",
            Num(cy), colour, XmlEscape(title)) +
        "\n";
    return out;
}

}  // namespace

std::string XmlEscape(const std::string& text) {
    std::string out;
    // Each input character is looked at once and the output is not scanned again, so an ampersand
    // written as part of an entity is not escaped in turn. Text that is already escaped would be
    // escaped a second time, so callers pass it raw.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::vector<double> NiceTicks(double max, int count) {
    // NaN fails the first test too. Zero, negative and infinite values have no usable logarithm,
    // so the scale falls back to 0 to 1 and the last tick stays above zero, which Panel needs.
    if (!(max > 0) || !std::isfinite(max)) max = 1;
    // For max 42 and count 5: raw is 8.4, power is 1, and 10 is the first of 1, 2, 5 and 10 to
    // reach 8.4, so the ticks run from 0 to 50 in tens.
    double raw = max / std::max(count, 1);
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) {
            step = m * power;
            break;
        }
    std::vector<double> ticks;
    for (int i = 0;; ++i) {
        ticks.push_back(i * step);
        // The small tolerance stops rounding error from adding a tick when a multiple of the step
        // meets `max`.
        if (i * step >= max - 1e-9 * step) break;
    }
    return ticks;
}

std::string BalanceChartSvg(const std::vector<ChartSeries>& series, const std::string& subtitle) {
    // A static empty list lets `levels` be a reference in both cases; without any series the chart
    // still draws its axes.
    static const std::vector<LevelSummary> kNone;
    const std::vector<LevelSummary>& levels = series.empty() ? kNone : series.front().levels;
    double plotHeight = (kHeight - kTop - kBottom - kGap) / 2;
    double slowest = 0;
    for (const ChartSeries& one : series)
        for (const LevelSummary& s : one.levels) slowest = std::max(slowest, s.medianSeconds.value_or(0));
    std::vector<double> timeTicks = NiceTicks(slowest);
    Panel win{kTop, plotHeight, 1.0};
    Panel time{kTop + plotHeight + kGap, plotHeight, timeTicks.back()};

    size_t n = levels.size();
    // With five levels the columns are 830 / 5 = 166 wide and the first point sits at 90 + 83 =
    // 173.
    double x0 = kLeft, x1 = kWidth - kRight;
    // Each level gets a column; its point sits in the column's middle.
    auto X = [&](size_t i) { return x0 + (x1 - x0) * (double(i) + 0.5) / double(std::max<size_t>(n, 1)); };
    auto colour = [](size_t k) { return kSeriesColours[k % std::size(kSeriesColours)]; };

    std::string out = fmt::format(
        R"~(<svg xmlns="http://www.w3.org/2000/svg" width="{0}" height="{1}" viewBox="0 0 {0} {1}" font-family="DejaVu Sans, Arial, sans-serif">)~",
        kWidth, kHeight);
    out += "\n";
    out += fmt::format(R"~(<rect width="{}" height="{}" fill="white"/>)~", kWidth, kHeight) + "\n";
    out += fmt::format(
               R"~(<text x="{}" y="34" text-anchor="middle" font-size="22" font-weight="bold" fill="{}">)~",
               kWidth / 2, kInk) +
           "Win rate and match time per level</text>\n";
    out += fmt::format(R"~(<text x="{}" y="58" text-anchor="middle" font-size="14" fill="{}">{}</text>)~",
                       kWidth / 2, kInk, XmlEscape(subtitle)) +
           "\n";

    // Legend, top right of the win-rate panel: the band, then one entry a series.
    double lx = x1 - 130 - 110 * double(series.size()), ly = kTop - 14;
    out += fmt::format(R"~(<rect x="{}" y="{}" width="18" height="10" fill="{}" fill-opacity="0.3"/>)~",
                       Num(lx), Num(ly - 8), colour(0)) +
           "\n";
    out += fmt::format(R"~(<text x="{}" y="{}" font-size="13" fill="{}">95% interval</text>)~", Num(lx + 24),
                       Num(ly + 1), kInk) +
           "\n";
    for (size_t k = 0; k < series.size(); ++k) {
        double x = lx + 130 + 110 * double(k);
        out += fmt::format(R"~(<line x1="{0}" y1="{2}" x2="{1}" y2="{2}" stroke="{3}" stroke-width="3"/>)~",
                           Num(x), Num(x + 20), Num(ly - 3), colour(k)) +
               "\n";
        out += fmt::format(R"~(<text x="{}" y="{}" font-size="13" fill="{}">{}</text>)~", Num(x + 26),
                           Num(ly + 1), kInk, XmlEscape(series[k].label)) +
               "\n";
    }

    for (size_t i = 0; i < n; ++i)
        out += fmt::format(
                   R"~(<line x1="{0}" y1="{1}" x2="{0}" y2="{2}" stroke="{3}" stroke-dasharray="3 4"/>)~",
                   Num(X(i)), Num(win.top), Num(time.top + time.height), kGrid) +
               "\n";
    out += Axes(
        win, {0, 0.2, 0.4, 0.6, 0.8, 1.0}, [](double t) { return fmt::format("{:g}%", 100 * t); }, "Win rate",
        kWinColour);
    out += Axes(
        time, timeTicks, [](double t) { return fmt::format("{:g} s", t); }, "Median match time", kTimeColour);

    for (size_t k = 0; k < series.size(); ++k) {
        const std::vector<LevelSummary>& mine = series[k].levels;
        // Columns come from the first series, so a longer series is cut and a shorter one leaves
        // the rest empty.
        size_t m = std::min(n, mine.size());
        // The interval band: upper edge left to right, lower edge back, for each run of levels with
        // results.
        for (size_t i = 0; i < m;) {
            if (!mine[i].winInterval) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < m && mine[j].winInterval) ++j;
            std::string pts;
            for (size_t q = i; q < j; ++q)
                pts += Num(X(q)) + "," + Num(win.Y(mine[q].winInterval->high)) + " ";
            // The test comes before the decrement, so `q` covers j - 1 down to i and the unsigned
            // index ends correctly even when i is 0.
            for (size_t q = j; q-- > i;) pts += Num(X(q)) + "," + Num(win.Y(mine[q].winInterval->low)) + " ";
            pts.pop_back();
            out += fmt::format(R"~(<polygon fill="{}" fill-opacity="0.2" stroke="none" points="{}"/>)~",
                               colour(k), pts) +
                   "\n";
            // A lone level has no band to speak of: show its interval as a bar.
            if (j - i == 1)
                out +=
                    fmt::format(
                        R"~(<line x1="{0}" y1="{1}" x2="{0}" y2="{2}" stroke="{3}" stroke-opacity="0.3" stroke-width="8"/>)~",
                        Num(X(i)), Num(win.Y(mine[i].winInterval->high)),
                        Num(win.Y(mine[i].winInterval->low)), colour(k)) +
                    "\n";
            i = j;
        }
        std::vector<std::optional<std::pair<double, double>>> winPoints, timePoints;
        for (size_t i = 0; i < m; ++i) {
            const LevelSummary& s = mine[i];
            // An empty entry keeps the gap in place for Lines, which would otherwise join the
            // neighbours.
            winPoints.push_back(s.winRate ? std::optional(std::pair(X(i), win.Y(*s.winRate))) : std::nullopt);
            timePoints.push_back(s.medianSeconds ? std::optional(std::pair(X(i), time.Y(*s.medianSeconds)))
                                                 : std::nullopt);
        }
        out += Lines(winPoints, colour(k));
        out += Lines(timePoints, colour(k));
    }

    // Level names under the lower panel, slanted when many would collide.
    double base = time.top + time.height + 18;
    // Eight levels leave about 104 units a name, nine about 92.
    bool slant = n > 8;
    for (size_t i = 0; i < n; ++i) {
        std::string label = fmt::format("{}. {}", i + 1, levels[i].name);
        if (slant)
            out +=
                fmt::format(
                    R"~(<text x="{0}" y="{1}" transform="rotate(-35 {0} {1})" text-anchor="end" font-size="13" fill="{2}">{3}</text>)~",
                    Num(X(i) + 4), Num(base), kInk, XmlEscape(label)) +
                "\n";
        else
            out += fmt::format(
                       R"~(<text x="{}" y="{}" text-anchor="middle" font-size="13" fill="{}">{}</text>)~",
                       Num(X(i)), Num(base + 4), kInk, XmlEscape(label)) +
                   "\n";
    }
    out += fmt::format(
               R"~(<text x="{}" y="{}" text-anchor="middle" font-size="15" font-weight="bold" fill="{}">)~",
               (x0 + x1) / 2, kHeight - 14, kInk) +
           "Level (in the order played)</text>\n";
    out += "</svg>\n";
    return out;
}

}  // namespace app::sim
