/*
 * Writes two kinds of record list into the same JSON envelope and reads them back leniently.
 * WriteList and ReadList handle the envelope, while the lambdas in the containers map single
 * entries to short keys. A malformed envelope gives false and an empty list, whereas a malformed
 * field merely keeps its default. Reading clears the target first, so old and new entries do not
 * mix.
 */
#include "framework/gm/payloads/update_session.h"

#include <nlohmann/json.hpp>

namespace KestroGM::Models::UpdateSession {

using nlohmann::ordered_json;

namespace {

// Both containers travel as {"impressionDataList": [...]}, and as "{}" when empty.
template <class T, class ToEntry>
std::string WriteList(const std::vector<T>& items, ToEntry toEntry) {
    if (items.empty()) return "{}";
    ordered_json list = ordered_json::array();
    for (const T& item : items) list.push_back(toEntry(item));
    ordered_json out;
    out["impressionDataList"] = std::move(list);
    // dump() throws when a string is not valid UTF-8.
    return out.dump();
}

// Hands every object of the list to `each`; false when the text is no object or its list no array.
template <class Each>
bool ReadList(const std::string& text, Each each) {
    // With exceptions turned off, broken text becomes a discarded value, which the object test
    // below rejects.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return false;
    auto list = json.find("impressionDataList");
    // A missing list is valid and means empty, which is how the "{}" from WriteList reads back.
    if (list == json.end()) return true;
    if (!list->is_array()) return false;
    // Other elements are skipped without failing the read: [1, {"c": 2}] yields one entry and
    // true.
    for (const auto& item : *list)
        if (item.is_object()) each(item);
    return true;
}

}  // namespace

std::string ImpressionDataContainer::ToJson() const {
    return WriteList(impressionDataList, [](const ImpressionData& item) {
        // ordered_json keeps insertion order, giving g, n, f, c, r; the plain json type would sort
        // the keys.
        ordered_json entry;
        // The accessors turn an unset optional into an empty string, so it reads back as set but
        // empty.
        entry["g"] = item.AdGroupType();
        entry["n"] = item.AdNetwork();
        entry["f"] = item.AdUnitFormat();
        entry["c"] = item.c;
        entry["r"] = item.r;
        return entry;
    });
}

bool ImpressionDataContainer::FromJson(const std::string& text, ImpressionDataContainer& out) {
    out.impressionDataList.clear();
    return ReadList(text, [&out](const nlohmann::json& item) {
        ImpressionData data;
        // A missing or non-string value leaves its optional unset.
        for (auto [key, field] : {std::pair{"g", &data.g}, std::pair{"n", &data.n}, std::pair{"f", &data.f}})
            if (auto it = item.find(key); it != item.end() && it->is_string())
                *field = it->get<std::string>();
        // An integer is required here, while r takes either kind of number: "c": 3.0 leaves 0, but
        // "r": 3 reads as 3.0.
        if (auto c = item.find("c"); c != item.end() && c->is_number_integer()) data.c = c->get<int>();
        if (auto r = item.find("r"); r != item.end() && r->is_number()) data.r = r->get<double>();
        // An object with no known field is still added, holding the defaults.
        out.impressionDataList.push_back(std::move(data));
    });
}

std::string SentSessionDataContainer::ToJson() const {
    return WriteList(impressionDataList, [](const SentSessionData& item) {
        ordered_json entry;
        entry["k"] = item.k;
        entry["d"] = item.d;
        entry["i"] = item.i;
        return entry;
    });
}

bool SentSessionDataContainer::FromJson(const std::string& text, SentSessionDataContainer& out) {
    out.impressionDataList.clear();
    return ReadList(text, [&out](const nlohmann::json& item) {
        SentSessionData entry;
        if (auto k = item.find("k"); k != item.end() && k->is_string()) entry.k = k->get<std::string>();
        if (auto d = item.find("d"); d != item.end() && d->is_number_integer()) entry.d = d->get<int>();
        if (auto i = item.find("i"); i != item.end() && i->is_string()) entry.i = i->get<std::string>();
        // An entry without a key is dropped, so {"d": 5} adds nothing. Duplicate keys are not
        // filtered here.
        if (!entry.k.empty()) out.impressionDataList.push_back(std::move(entry));
    });
}

}  // namespace KestroGM::Models::UpdateSession
