#pragma once
// Keyframed bone motion read from data. A track names a bone (its humanoid name or its object name) and
// holds rotation keys (Euler degrees, turned on top of the bone's rest rotation) and position keys
// (offsets from the rest position). Keys are interpolated smoothly (Catmull-Rom), around the end for a
// looping clip.
//
//   { "name": "Run", "length": 0.6, "loop": true, "tracks": [
//       { "bone": "LeftUpperLeg", "rotation": [[0, -40, 0, 0], [0.3, 40, 0, 0]] },
//       { "bone": "Hips", "position": [[0, 0, 0, 0], [0.15, 0, 0.05, 0]] } ] }
//
// where every key is [time, x, y, z].
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

struct VectorKey {
    float time = 0;
    Vector3 value;
};

struct BoneTrack {
    std::string bone;
    std::vector<VectorKey> rotation;  // Euler degrees on top of the rest rotation
    std::vector<VectorKey> position;  // offset from the rest position
};

class AnimationClip {
public:
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<BoneTrack> tracks;

    /// Reads one clip; false with `error` set (naming the clip and the field).
    static bool FromJson(const nlohmann::json& j, AnimationClip& out, std::string& error);

    /// The rotation offset and position offset of the track at `time` seconds (wrapped for a loop,
    /// held at the ends otherwise).
    Quaternion SampleRotation(const BoneTrack& track, float time) const;
    Vector3 SamplePosition(const BoneTrack& track, float time) const;

private:
    Vector3 Sample(const std::vector<VectorKey>& keys, float time) const;
};

}  // namespace engine
