#include "game/ui/kilo_formatter.h"

#include <array>

namespace Game::Scripts::Helpers::Extensions {

namespace {

struct Step {
    uint64_t divisor;
    char suffix;
};
constexpr std::array<Step, 4> kSteps{
    {{1000000000000ull, 'T'}, {1000000000, 'B'}, {1000000, 'M'}, {1000, 'K'}}};

std::string Grouped(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
        out += digits[i];
    }
    return out;
}

// Works on the magnitude, so the most negative amounts (whose negation does not fit) format too.
std::string Format(uint64_t magnitude, bool negative, size_t firstStep) {
    std::string sign = negative ? "-" : "";
    if (magnitude < 10000) return sign + Grouped(magnitude);
    for (size_t i = firstStep; i < kSteps.size(); ++i) {
        const Step& step = kSteps[i];
        if (magnitude < step.divisor && step.suffix != 'K') continue;
        // Tenths, cut: the exact decimal of magnitude / divisor, never rounded up.
        uint64_t tenths = magnitude / (step.divisor / 10);
        std::string text = std::to_string(tenths / 10);
        if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
        return sign + text + step.suffix;
    }
    return sign + Grouped(magnitude);
}

uint64_t Magnitude(int64_t num) {
    return num < 0 ? uint64_t(0) - uint64_t(num) : uint64_t(num);
}

}  // namespace

std::string KiloFormatter::KiloFormat(int32_t num) {
    return Format(Magnitude(num), num < 0, 1);  // no trillions in 32 bits
}

std::string KiloFormatter::KiloFormat(int64_t num) {
    return Format(Magnitude(num), num < 0, 0);
}

}  // namespace Game::Scripts::Helpers::Extensions
