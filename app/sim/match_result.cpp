/*
 * Turns one line of the game's log into a MatchResult, or into a message naming the piece that was
 * expected and its column. A cursor holds the unread rest of the line, and the parser chains its
 * steps with &&, so the first step that fails ends the chain and leaves the cursor where the
 * message needs it. Once the whole line is consumed, the values are checked against each other. A
 * separate, cheaper test on two fixed pieces tells a damaged result line from other output.
 */
#include "app/sim/match_result.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace app::sim {

namespace {

// A cursor over the line: each step consumes an exact piece or fails with what it expected.
class Reader {
public:
    // The reader keeps a view, not a copy, so the text must outlive it.
    explicit Reader(std::string_view text) : _rest(text) {}

    bool Literal(std::string_view piece) {
        // substr stops at the end of the text, so a line that is cut short compares unequal and
        // does not read past its end.
        if (_rest.substr(0, piece.size()) != piece) return Fail(fmt::format("'{}'", piece));
        _rest.remove_prefix(piece.size());
        return true;
    }
    bool Whole(int& out, const char* what) {
        auto [end, ec] = std::from_chars(_rest.data(), _rest.data() + _rest.size(), out);
        // from_chars accepts a minus sign for an int, so negatives are refused here; a number too
        // large for int comes back as an error code.
        if (ec != std::errc() || out < 0) return Fail(what);
        _rest.remove_prefix(static_cast<size_t>(end - _rest.data()));
        return true;
    }
    bool Seconds(double& out) {
        // from_chars would take "inf", "nan" and exponents; a match time is plain digits and a point.
        size_t n = 0;
        while (n < _rest.size() && (std::isdigit(static_cast<unsigned char>(_rest[n])) || _rest[n] == '.'))
            ++n;
        auto [end, ec] = std::from_chars(_rest.data(), _rest.data() + n, out, std::chars_format::fixed);
        // The end must match the scanned length because the scan allows several points: "1.2.3" is
        // scanned whole, but the conversion stops after "1.2".
        if (n == 0 || ec != std::errc() || end != _rest.data() + n || !std::isfinite(out))
            return Fail("the match time in seconds");
        _rest.remove_prefix(n);
        return true;
    }
    bool Name(std::string& out) {
        size_t n = 0;
        while (n < _rest.size() &&
               (std::isalnum(static_cast<unsigned char>(_rest[n])) || _rest[n] == '_' || _rest[n] == '-'))
            ++n;
        if (n == 0) return Fail("the level's name");
        out.assign(_rest.substr(0, n));
        _rest.remove_prefix(n);
        return true;
    }
    bool Contact(std::optional<double>& out) {
        if (_rest.starts_with("none")) {
            out.reset();
            _rest.remove_prefix(4);
            return true;
        }
        double seconds = 0;
        // A failure replaces the expectation that Seconds has just set, so the message also
        // mentions 'none'.
        if (!Seconds(seconds)) return Fail("the first contact's time in seconds or 'none'");
        out = seconds;
        return Literal(" s");
    }
    bool Outcome(bool& won) {
        if (_rest.starts_with("won")) {
            won = true;
        } else if (_rest.starts_with("lost")) {
            won = false;
        } else {
            return Fail("'won' or 'lost'");
        }
        // Only the word itself is consumed. Longer text such as "wonder" fails at the next step,
        // which wants a comma.
        _rest.remove_prefix(won ? 3 : 4);
        return true;
    }
    bool End() { return _rest.empty() ? true : Fail("the end of the line"); }

    const std::string& Expected() const { return _expected; }
    std::string_view Rest() const { return _rest; }

private:
    bool Fail(std::string what) {
        // The result is always false, so a step can record what it wanted and fail in one return
        // statement.
        _expected = std::move(what);
        return false;
    }
    std::string_view _rest;
    std::string _expected;
};

}  // namespace

bool LooksLikeResultLine(std::string_view line) {
    return line.starts_with("Level ") && line.find(") result: ") != std::string_view::npos;
}

std::optional<MatchResult> ParseResultLine(std::string_view line, std::string& error) {
    // Tolerate the line ending of a captured stream, nothing else.
    if (line.ends_with('\n')) line.remove_suffix(1);
    // The order matters for "\r\n": the carriage return is last only after the newline has gone.
    if (line.ends_with('\r')) line.remove_suffix(1);
    MatchResult r;
    Reader in(line);
    bool ok = in.Literal("Level ") && in.Whole(r.playerLevel, "the player's level") && in.Literal(" (") &&
              in.Name(r.levelName) && in.Literal(") result: ") && in.Outcome(r.won) && in.Literal(", ") &&
              in.Seconds(r.seconds) && in.Literal(" s, upgrade level ") &&
              in.Whole(r.upgradeLevel, "the upgrade level") && in.Literal(", peak upgrade level ") &&
              in.Whole(r.peakUpgradeLevel, "the peak upgrade level") && in.Literal(", ") &&
              in.Whole(r.eliminated, "the number eliminated") && in.Literal(" eliminated, first contact ") &&
              in.Contact(r.firstContactSeconds) && in.End();
    if (!ok) {
        // The rest is a suffix of the line, so the difference in length is the offset of the
        // failed piece. For "Level x", 6 of 7 characters are consumed and the message says column
        // 7.
        size_t at = line.size() - in.Rest().size();
        error = "not a match result line: expected " + in.Expected() + " at column " +
                std::to_string(at + 1) + " in '" + std::string(line) + "'";
        return std::nullopt;
    }
    if (r.peakUpgradeLevel < r.upgradeLevel) {
        error = "not a match result line: the peak upgrade level is below the last one, in '" +
                std::string(line) + "'";
        return std::nullopt;
    }
    // A contact at the very moment the match ends is allowed.
    if (r.firstContactSeconds && *r.firstContactSeconds > r.seconds) {
        error = "not a match result line: the first contact comes after the match, in '" + std::string(line) +
                "'";
        return std::nullopt;
    }
    if (r.playerLevel < 1) {
        error = "not a match result line: the player's level starts at 1, in '" + std::string(line) + "'";
        return std::nullopt;
    }
    return r;
}

}  // namespace app::sim
