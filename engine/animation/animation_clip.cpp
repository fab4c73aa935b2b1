/*
 * Turns JSON into clips of keyed bone tracks and works out a track's offset at a given time.
 * Parsing rejects malformed or unordered keys, and sampling relies on that order to find the
 * segment around the time. Both public samplers go through Sample, which wraps or holds the time,
 * picks four neighbouring keys and blends them. Sampling changes nothing in the clip, so callers
 * keep their own time.
 */
#include "engine/animation/animation_clip.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Appends to out as it goes, so a failure leaves the keys read before it. An empty list is
// accepted and samples like a missing one.
bool ReadKeys(const nlohmann::json& j, std::vector<VectorKey>& out, std::string& error) {
    if (!j.is_array()) return error = "expected a list of [time, x, y, z] keys", false;
    for (auto& k : j) {
        if (!k.is_array() || k.size() != 4) return error = "a key is [time, x, y, z]", false;
        for (auto& n : k)
            if (!n.is_number()) return error = "a key holds numbers only", false;
        VectorKey key{k[0].get<float>(), {k[1].get<float>(), k[2].get<float>(), k[3].get<float>()}};
        // Equal times pass: two keys at 0.3 make a jump, because the segment search moves on to
        // the later one.
        if (!out.empty() && key.time < out.back().time) return error = "keys must be in time order", false;
        out.push_back(key);
    }
    return true;
}

// The curve passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the slopes. Values 0,
// 0, 40, 40 give 20 at t = 0.5. Key spacing is not taken into account.
Vector3 CatmullRom(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t) {
    float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

}  // namespace

bool AnimationClip::FromJson(const nlohmann::json& j, AnimationClip& out, std::string& error) {
    if (!j.is_object()) return error = "a clip is an object", false;
    // Drops whatever the caller's clip held, so absent fields get their defaults. After a failure
    // out may be partly filled.
    out = {};
    if (!j.contains("name") || !j["name"].is_string()) return error = "a clip needs a \"name\"", false;
    out.name = j["name"].get<std::string>();
    auto fail = [&](const std::string& what) { return error = "clip '" + out.name + "': " + what, false; };
    if (j.contains("length")) {
        if (!j["length"].is_number() || j["length"].get<float>() <= 0) return fail("\"length\" must be > 0");
        out.length = j["length"].get<float>();
    }
    if (j.contains("loop")) {
        if (!j["loop"].is_boolean()) return fail("\"loop\" must be true or false");
        out.loop = j["loop"].get<bool>();
    }
    if (j.contains("tracks")) {
        if (!j["tracks"].is_array()) return fail("\"tracks\" must be a list");
        for (auto& t : j["tracks"]) {
            BoneTrack track;
            if (!t.is_object() || !t.contains("bone") || !t["bone"].is_string())
                return fail("every track names its \"bone\"");
            track.bone = t["bone"].get<std::string>();
            std::string e;
            if (t.contains("rotation") && !ReadKeys(t["rotation"], track.rotation, e))
                return fail(track.bone + " rotation: " + e);
            if (t.contains("position") && !ReadKeys(t["position"], track.position, e))
                return fail(track.bone + " position: " + e);
            out.tracks.push_back(std::move(track));
        }
    }
    return true;
}

Vector3 AnimationClip::Sample(const std::vector<VectorKey>& keys, float time) const {
    if (keys.empty()) return {};
    if (keys.size() == 1) return keys[0].value;
    if (loop) {
        // With length 0.6, a time of 1.5 becomes 0.3; fmod keeps the sign, so -0.1 needs the added
        // length to become 0.5.
        time = std::fmod(time, length);
        if (time < 0) time += length;
    }
    // Holding the ends here also means that a clip without loop always has a key after the
    // segment's start.
    if (!loop && time <= keys.front().time) return keys.front().value;
    if (!loop && time >= keys.back().time) return keys.back().value;
    size_t n = keys.size();
    // The segment [i, i+1) that holds the time; in a loop the last key wraps to the first one a length on.
    size_t i = 0;
    while (i + 1 < n && keys[i + 1].time <= time) ++i;
    auto keyAt = [&](long k) -> VectorKey {
        if (!loop) return keys[std::clamp<long>(k, 0, long(n) - 1)];
        const long count = long(n);
        // k is within a key of the segment, so the wrap is found without dividing (a sample asks four
        // keys, and every bone of every body is sampled each drawn frame).
        long wraps, m;
        if (k >= 0 && k < count) {
            wraps = 0, m = k;
        } else if (k >= count && k < 2 * count) {
            wraps = 1, m = k - count;
        } else {
            // Reached with k = -1, the key before the first: it becomes the last key, one length
            // earlier.
            wraps = k < 0 ? -1 : k / count;
            m = ((k % count) + count) % count;
        }
        return {keys[m].time + float(wraps) * length, keys[m].value};
    };
    VectorKey a = keyAt(long(i)), b = keyAt(long(i) + 1);
    if (loop && time < keys.front().time) {  // before the first key: between the last and the first
        // With length 1 and keys at 0.2 and 0.8, time 0.1 lies between -0.2 and 0.2, so t is 0.75.
        a = keyAt(long(n) - 1), b = keyAt(long(n));
        a.time -= length, b.time -= length;
        i = n - 1;
    }
    float span = b.time - a.time;
    // Keys that coincide leave no span to divide by; t = 1 then takes the later key's value.
    float t = span > 1e-6f ? std::clamp((time - a.time) / span, 0.0f, 1.0f) : 1.0f;
    return CatmullRom(keyAt(long(i) - 1).value, a.value, b.value, keyAt(long(i) + 2).value, t);
}

// Angles are blended as plain numbers before the conversion, so keys of 350 and 10 degrees turn
// back through 180 instead of crossing 0.
Quaternion AnimationClip::SampleRotation(const BoneTrack& track, float time) const {
    return track.rotation.empty() ? Quaternion::Identity() : Quaternion::Euler(Sample(track.rotation, time));
}

Vector3 AnimationClip::SamplePosition(const BoneTrack& track, float time) const {
    return Sample(track.position, time);
}

}  // namespace engine
