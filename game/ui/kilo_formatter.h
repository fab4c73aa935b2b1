#pragma once
// Coin amounts in a short form: up to four digits in full (with "." between thousands), larger amounts
// as thousands, millions, billions (and, for 64-bit amounts, trillions) with at most one decimal, always
// cut, never rounded up: 12345 is "12.3K", 999999 is "999.9K".
#include <cstdint>
#include <string>

namespace Game::Scripts::Helpers::Extensions {

class KiloFormatter {
public:
    static std::string KiloFormat(int32_t num);
    static std::string KiloFormat(int64_t num);
};

}  // namespace Game::Scripts::Helpers::Extensions
