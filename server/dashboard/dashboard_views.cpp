/*
 * Builds the dashboard's JSON answers from the database. The views over a range gather their rows
 * into maps keyed by the UTC day number, and EveryDay then walks the whole range, so days without
 * rows still appear with zeros. The devices, funnel and test views take no range and cover all of
 * the game's players. Prices are summed as whole millionths, so no floating-point rounding enters
 * the amounts.
 */
#include "server/dashboard/dashboard_views.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

#include <fmt/format.h>

#include "server/dashboard/level_funnel.h"
#include "server/dashboard/play_sessions.h"

namespace gmserver {

namespace {

using nlohmann::json;

// The queries below write the same number out as 86400000; both must agree, or rows would land on
// other days than the ones EveryDay lists.
constexpr int64_t kDayMs = 24 * 60 * 60 * 1000;

// Today counts as one of the days, hence the + 1: with today as day 20000 and 30 days, the first
// is 19971.
int64_t FirstDay(const ViewRange& range) {
    return range.nowMs / kDayMs - range.days + 1;
}

// One entry per day of the range, oldest first, each made by `make` from that day's number.
json EveryDay(const ViewRange& range, const auto& make) {
    json days = json::array();
    for (int64_t day = FirstDay(range); day <= range.nowMs / kDayMs; ++day) {
        json entry = make(day);
        // Set after `make` has run, so `make` must return an object and need not know the date's
        // text form.
        entry["day"] = DayText(day);
        days.push_back(std::move(entry));
    }
    return days;
}

// Expects the day in column 0 and its count in column 1, one row per day; a second row for a day
// would replace the first. Days without rows stay absent, and Get reads them as 0.
std::map<int64_t, int64_t> CountPerDay(Statement select) {
    std::map<int64_t, int64_t> out;
    while (select.Step()) out[select.ColumnInt(0)] = select.ColumnInt(1);
    return out;
}

int64_t Get(const std::map<int64_t, int64_t>& map, int64_t key) {
    auto found = map.find(key);
    return found == map.end() ? 0 : found->second;
}

// "12.34" as millionths; none for anything but a plain decimal of bounded size.
std::optional<int64_t> Millionths(const std::string& text) {
    size_t point = text.find('.');
    std::string_view whole = std::string_view(text).substr(0, point);
    std::string_view fraction = point == std::string::npos ? "" : std::string_view(text).substr(point + 1);
    // Twelve whole and six fractional digits make 18 at most, which fits an int64_t. An empty side
    // is refused, so neither ".5" nor "5." passes, while "5" does.
    if (whole.empty() || whole.size() > 12 || fraction.size() > 6 ||
        (point != std::string::npos && fraction.empty()))
        return std::nullopt;
    int64_t value = 0;
    for (char c : whole) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // Fills the fraction up to six places: "12.34" goes from 12 through the digits 3, 4, 0, 0, 0,
    // 0 to 12340000.
    for (size_t i = 0; i < 6; ++i) {
        char c = i < fraction.size() ? fraction[i] : '0';
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

// Day 0 gives "1970-01-01" and day 19723 gives "2024-01-01". The padding keeps the texts sortable
// by date.
std::string DayText(int64_t day) {
    std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{day}}};
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

// Splits the tag at '-' or '_' and searches the parts after the language. "zh-Hant-TW" gives "TW",
// as "Hant" has neither two letters nor three digits; "en" alone gives "unknown".
std::string CountryOfLanguage(const std::string& lang) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Runs one step past the end so that the last part, which no separator follows, is stored too.
    for (size_t i = 0; i <= lang.size(); ++i) {
        if (i == lang.size() || lang[i] == '-' || lang[i] == '_') {
            parts.push_back(lang.substr(start, i - start));
            start = i + 1;
        }
    }
    auto all = [](const std::string& part, auto test) {
        return !part.empty() && std::all_of(part.begin(), part.end(), test);
    };
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (parts.size() < 2 || parts[0].size() < 2 || parts[0].size() > 3 || !all(parts[0], letter))
        return "unknown";
    // The region is the first two-letter or three-digit subtag after the language (and a script, if any).
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        // Two-letter regions are put in upper case, so "pt-br" and "pt-BR" count as one country.
        // Three letters are no region: in "zh-yue-HK" the loop passes over "yue" and returns "HK".
        if (part.size() == 2 && all(part, letter)) {
            std::string region = part;
            for (char& c : region) c = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
            return region;
        }
        if (part.size() == 3 && all(part, digit)) return part;
    }
    return "unknown";
}

// One unreadable amount voids the whole sum, so PaymentsView filters its prices first. An empty
// list gives "0.00".
std::optional<std::string> DecimalSum(const std::vector<std::string>& amounts) {
    int64_t sum = 0;
    for (const std::string& amount : amounts) {
        std::optional<int64_t> value = Millionths(amount);
        if (!value) return std::nullopt;
        sum += *value;
    }
    // Pads to six digits, then drops trailing zeros down to two places: "0.99" and "1.005" add up
    // to 1995000 and give "1.995", while 2000000 gives "2.00".
    std::string fraction = fmt::format("{:06}", sum % 1000000);
    while (fraction.size() > 2 && fraction.back() == '0') fraction.pop_back();
    return fmt::format("{}.{}", sum / 1000000, fraction);
}

// One lease covers the three queries, so the new, active and total numbers are read without
// another holder of the lease writing in between. The total counts all players of the game, not
// only those of the range.
json PlayersView(Database& db, const ViewRange& range) {
    std::lock_guard lease(db);
    // The start of the first day in milliseconds, so that the oldest day is counted whole.
    int64_t from = FirstDay(range) * kDayMs;
    Statement fresh = db.Prepare(
        "SELECT created_at / 86400000 AS d, COUNT(*) FROM players WHERE game_id = ? AND created_at >= ?"
        " GROUP BY d");
    fresh.Bind(1, range.gameId).Bind(2, from);
    std::map<int64_t, int64_t> created = CountPerDay(std::move(fresh));
    // Every row a player's request leaves behind, with the player's first and last contact.
    Statement active = db.Prepare(R"sql(
SELECT d, COUNT(DISTINCT player_id) FROM (
  SELECT id AS player_id, created_at / 86400000 AS d FROM players WHERE game_id = ?1
  UNION SELECT id, last_seen_at / 86400000 FROM players WHERE game_id = ?1
  UNION SELECT b.player_id, b.received_at / 86400000 FROM progress_batches b
    JOIN players p ON p.id = b.player_id WHERE p.game_id = ?1
  UNION SELECT player_id, received_at / 86400000 FROM session_entries WHERE game_id = ?1
  UNION SELECT l.player_id, l.received_at / 86400000 FROM legacy_sessions l
    JOIN players p ON p.id = l.player_id WHERE p.game_id = ?1
  UNION SELECT player_id, received_at / 86400000 FROM payments WHERE game_id = ?1
) seen WHERE d >= ?2 GROUP BY d)sql");
    // ?1 stands in every branch, so one bind serves them all. ?2 is a day number and not a time,
    // because the branches have already divided. A player seen in several tables on one day counts
    // once.
    active.Bind(1, range.gameId).Bind(2, FirstDay(range));
    std::map<int64_t, int64_t> seen = CountPerDay(std::move(active));
    Statement total = db.Prepare("SELECT COUNT(*) FROM players WHERE game_id = ?");
    total.Bind(1, range.gameId);
    int64_t players = total.Step() ? total.ColumnInt(0) : 0;
    return {{"days", EveryDay(range,
                              [&](int64_t day) {
                                  return json{{"new", Get(created, day)}, {"active", Get(seen, day)}};
                              })},
            {"total", players}};
}

json SessionsView(Database& db, const ViewRange& range) {
    std::map<int64_t, SessionDay> days = SessionsPerDay(db, range.gameId, FirstDay(range));
    return {{"days", EveryDay(range, [&](int64_t number) {
                 auto found = days.find(number);
                 SessionDay day = found == days.end() ? SessionDay{} : found->second;
                 // A day without sessions uses an empty SessionDay, and the check on the count
                 // keeps the average from dividing by zero. The average is cut to whole seconds:
                 // 100 seconds over 3 sessions give 33.
                 return json{{"sessions", day.sessions},
                             {"players", day.players},
                             {"playSeconds", day.playSeconds},
                             {"averageSeconds", day.sessions ? day.playSeconds / day.sessions : 0}};
             })}};
}

// Rows are collected under the lease, and the sums are made after it is released. The range limits
// only the daily figures; the recent list is the same for any range.
json PaymentsView(Database& db, const ViewRange& range) {
    struct Day {
        int64_t payments = 0, subscriptions = 0;
        // A set, so a player who pays three times in a day counts as one player but three
        // payments.
        std::set<int64_t> players;
        std::map<std::string, std::vector<std::string>> prices;  // currency → prices
    };
    std::map<int64_t, Day> days;
    json recent = json::array();
    {
        std::lock_guard lease(db);
        Statement select = db.Prepare(
            "SELECT received_at / 86400000, player_id, is_subscription, price, currency FROM payments"
            " WHERE game_id = ? AND received_at >= ?");
        select.Bind(1, range.gameId).Bind(2, FirstDay(range) * kDayMs);
        while (select.Step()) {
            Day& day = days[select.ColumnInt(0)];
            ++day.payments;
            day.subscriptions += select.ColumnInt(2) != 0;
            day.players.insert(select.ColumnInt(1));
            // A payment without a price still counts above but adds nothing to the amounts.
            if (!select.ColumnIsNull(3))
                day.prices[select.ColumnIsNull(4) ? "" : select.ColumnText(4)].push_back(
                    select.ColumnText(3));
        }
        // The 20 newest by id, with the receipt cut to 200 characters to keep the answer small.
        Statement last = db.Prepare(
            "SELECT id, received_at, player_id, price, currency, is_subscription, substr(receipt, 1, 200)"
            " FROM payments WHERE game_id = ? ORDER BY id DESC LIMIT 20");
        last.Bind(1, range.gameId);
        while (last.Step()) {
            recent.push_back({{"id", last.ColumnInt(0)},
                              {"at", last.ColumnInt(1)},
                              {"playerId", last.ColumnInt(2)},
                              {"price", last.ColumnIsNull(3) ? json() : json(last.ColumnText(3))},
                              {"currency", last.ColumnIsNull(4) ? json() : json(last.ColumnText(4))},
                              {"isSubscription", last.ColumnInt(5) != 0},
                              {"receipt", last.ColumnText(6)}});
        }
    }
    auto entry = [&](int64_t number) {
        // Starts with all keys at zero, so a day without payments has the same shape as the
        // others.
        json out{{"payments", 0}, {"subscriptions", 0}, {"players", 0}, {"amounts", json::array()}};
        auto found = days.find(number);
        if (found == days.end()) return out;
        const Day& day = found->second;
        out["payments"] = day.payments;
        out["subscriptions"] = day.subscriptions;
        out["players"] = static_cast<int64_t>(day.players.size());
        for (const auto& [currency, prices] : day.prices) {
            // A price that is no plain decimal is left out rather than spoiling its currency's sum.
            std::vector<std::string> plain;
            for (const std::string& price : prices) {
                // Used on a single price as a test. What passes is plain, so the sum of the kept
                // prices below does have a value to dereference.
                if (DecimalSum({price})) plain.push_back(price);
            }
            if (!plain.empty())
                out["amounts"].push_back({{"currency", currency}, {"sum", *DecimalSum(plain)}});
        }
        return out;
    };
    return {{"days", EveryDay(range, entry)}, {"recent", std::move(recent)}};
}

json DevicesView(Database& db, int64_t gameId) {
    std::lock_guard lease(db);
    // Each query passed in must have the game as its one placeholder and return a text and a
    // count. The rows are copied out, so the statement is finished before the next one is
    // prepared.
    auto counts = [&](const char* sql) {
        std::vector<std::pair<std::string, int64_t>> out;
        Statement select = db.Prepare(sql);
        select.Bind(1, gameId);
        while (select.Step()) out.emplace_back(select.ColumnText(0), select.ColumnInt(1));
        return out;
    };
    json devices = json::array(), languages = json::array(), countries = json::array();
    for (const auto& [model, players] :
         counts("SELECT COALESCE(device_model, ''), COUNT(*) FROM players WHERE game_id = ?"
                " GROUP BY COALESCE(device_model, '') ORDER BY COUNT(*) DESC, COALESCE(device_model, '')"))
        devices.push_back({{"model", model}, {"players", players}});
    std::map<std::string, int64_t> perCountry;
    for (const auto& [lang, players] :
         counts("SELECT COALESCE(lang, ''), COUNT(*) FROM players WHERE game_id = ?"
                " GROUP BY COALESCE(lang, '') ORDER BY COUNT(*) DESC, COALESCE(lang, '')")) {
        languages.push_back({{"lang", lang}, {"players", players}});
        // Countries are added up from the language rows: "de-DE" with 5 players and "de_DE" with 2
        // stay two languages but give "DE" 7.
        perCountry[CountryOfLanguage(lang)] += players;
    }
    std::vector<std::pair<std::string, int64_t>> sorted(perCountry.begin(), perCountry.end());
    // The pairs come out of the map in order of name, and the stable sort keeps that order among
    // equal counts, so the list does not change between requests on the same data.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [country, players] : sorted)
        countries.push_back({{"country", country}, {"players", players}});
    return {{"devices", std::move(devices)},
            {"countries", std::move(countries)},
            {"languages", std::move(languages)}};
}

json FunnelView(Database& db, int64_t gameId) {
    // ReadLevelTotals takes no lease of its own, so the caller must hold one.
    std::lock_guard lease(db);
    return {{"steps", LevelFunnel(ReadLevelTotals(db, gameId))}};
}

json AbTestView(Database& db, int64_t gameId, const std::optional<AbTest>& test) {
    // Without a test the answer keeps both keys, with null and an empty list.
    if (!test) return {{"test", nullptr}, {"cells", json::array()}};
    std::vector<LevelTotal> totals;
    std::map<int64_t, int64_t> sizes;
    {
        std::lock_guard lease(db);
        // Read once for all players of the game and filtered for each group below, instead of one
        // query per group.
        totals = ReadLevelTotals(db, gameId);
        Statement select = db.Prepare(
            "SELECT ab_test_group, COUNT(*) FROM players WHERE game_id = ? AND ab_test_id = ? GROUP BY "
            "ab_test_group");
        // Players who still carry another test's id are left out, here and in the funnels below.
        select.Bind(1, gameId).Bind(2, test->id);
        while (select.Step()) sizes[select.ColumnInt(0)] = select.ColumnInt(1);
    }
    // Empty shares stand for equal ones and are written out for the page: three groups give [1, 1,
    // 1].
    json shares = test->shares.empty() ? json(std::vector<int64_t>(static_cast<size_t>(test->groups), 1))
                                       : json(test->shares);
    json cells = json::array();
    // Groups count from 1. One without players still gets a cell, with 0 players and an empty
    // funnel.
    for (int64_t group = 1; group <= test->groups; ++group) {
        std::vector<LevelTotal> cell;
        std::copy_if(totals.begin(), totals.end(), std::back_inserter(cell), [&](const LevelTotal& total) {
            return total.abTestId == test->id && total.abTestGroup == group;
        });
        cells.push_back({{"group", group}, {"players", Get(sizes, group)}, {"funnel", LevelFunnel(cell)}});
    }
    return {{"test", {{"id", test->id}, {"groups", test->groups}, {"shares", std::move(shares)}}},
            {"cells", std::move(cells)}};
}

}  // namespace gmserver
