#include "engine/routines/routine.h"

#include <vector>

namespace engine {

bool Routine::Resume() {
    if (Done()) return false;
    h_.resume();
    if (h_.done()) return false;
    return true;
}

std::exception_ptr Routine::TakeError() {
    if (!h_) return nullptr;
    return std::exchange(h_.promise().error, nullptr);
}

std::string Routine::DefaultKey() const { return RoutineKeyFromSignature(FunctionSignature()); }

std::string RoutineKeyFromSignature(std::string_view sig) {
    // Forms seen: "Routine ns::Class::Method(int)", "Routine ns::Class::Method() [with T = int]",
    // "Routine Free()", "ns::Class::Method()::<lambda()>".
    if (auto with = sig.find(" [with "); with != std::string_view::npos) sig = sig.substr(0, with);
    // The parameter list of the outermost function: the first '(' outside template brackets.
    int depth = 0;
    size_t paren = std::string_view::npos;
    for (size_t i = 0; i < sig.size(); ++i) {
        char c = sig[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (c == '(' && depth == 0) {
            paren = i;
            break;
        }
    }
    if (paren == std::string_view::npos) return "";
    std::string_view head = sig.substr(0, paren);
    // Drop the return type: the qualified name starts after the last blank outside template brackets.
    depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < head.size(); ++i) {
        char c = head[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (c == ' ' && depth == 0) start = i + 1;
    }
    std::string_view name = head.substr(start);
    std::vector<std::string_view> parts;
    depth = 0;
    size_t from = 0;
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        char c = name[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (c == ':' && name[i + 1] == ':' && depth == 0) {
            parts.push_back(name.substr(from, i - from));
            from = i + 2;
            ++i;
        }
    }
    parts.push_back(name.substr(from));
    // An unnamed namespace is no class; a named one cannot be told from a class here, and a free
    // routine in it gets "namespace<Function>", which is still one key per function.
    std::erase(parts, std::string_view("{anonymous}"));
    if (parts.size() < 2) return "";
    std::string key(parts[parts.size() - 2]);
    key += '<';
    key += parts.back();
    key += '>';
    // A lambda routine inside a method gets its own key, apart from the method's.
    size_t close = sig.find(')', paren);
    if (close != std::string_view::npos && sig.substr(close).find("<lambda") != std::string_view::npos)
        key += "<lambda>";
    return key;
}

}  // namespace engine
