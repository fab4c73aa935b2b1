#pragma once
// The records of the session reports: ad impressions collected per network and format, and the session
// entries of the persistent queue, each under a unique key.
#include <optional>
#include <string>
#include <vector>

namespace KestroGM::Models::UpdateSession {

struct ImpressionData {
    std::optional<std::string> g;
    std::optional<std::string> n;
    std::optional<std::string> f;
    int c = 0;
    double r = 0;

    const std::string& AdGroupType() const { return Or(g); }
    const std::string& AdNetwork() const { return Or(n); }
    const std::string& AdUnitFormat() const { return Or(f); }
    int WatchCount() const { return c; }
    double AdRevenue() const { return r; }

private:
    static const std::string& Or(const std::optional<std::string>& value) {
        static const std::string empty;
        return value ? *value : empty;
    }
};

struct ImpressionDataContainer {
    std::vector<ImpressionData> impressionDataList;
    /// {"impressionDataList":[{"g":...,"n":...,"f":...,"c":...,"r":...}]}, or "{}" when it holds none.
    std::string ToJson() const;
    /// The stored text; one that is not such a container reads as empty (false).
    static bool FromJson(const std::string& text, ImpressionDataContainer& out);
};

struct SentSessionData {
    std::string k;
    int d = 0;
    std::string i;

    const std::string& Key() const { return k; }
    int Duration() const { return d; }
    const std::string& ImpressionData() const { return i; }
};

struct SentSessionDataContainer {
    std::vector<SentSessionData> impressionDataList;

    std::vector<SentSessionData>& SentImpressionDataList() { return impressionDataList; }
    /// {"impressionDataList":[{"k":...,"d":...,"i":...}]}, or "{}" when the queue is empty.
    std::string ToJson() const;
    /// The stored queue; a text that is not one reads as an empty queue (false).
    static bool FromJson(const std::string& text, SentSessionDataContainer& out);
};

}  // namespace KestroGM::Models::UpdateSession
