/*
 * Names stat value types for messages, using fixed names for the common ones and the demangled C++
 * name for the rest.
 */
#include "plugins/stats/types/base_stat.h"

#include <cxxabi.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "plugins/stats/types/date_time.h"

namespace Orvane::Plugins::OrvStats::Models {

std::string StatTypeName(std::type_index type) {
    if (type == typeid(bool)) return "Boolean";
    if (type == typeid(int32_t)) return "Int32";
    if (type == typeid(int64_t)) return "Int64";
    if (type == typeid(float)) return "Single";
    if (type == typeid(double)) return "Double";
    if (type == typeid(std::string)) return "String";
    if (type == typeid(DateTime)) return "DateTime";
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    // If demangling fails, the raw type name is returned, so callers still get some text.
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace Orvane::Plugins::OrvStats::Models
