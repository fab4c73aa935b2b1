#pragma once
// Recognises a tap with three fingers on a touch screen: three fingers come down together, barely move
// and all lift again soon. The window opens and closes the debug panel with it.
#include <cstddef>
#include <cstdint>
#include <map>

#include "engine/math/vector.h"

namespace bumpa::window {

class ThreeFingerTap {
public:
    /// Seconds from the first finger down by which the third must be down, and by which all must be up.
    static constexpr double kGatherTime = 0.35;
    static constexpr double kTapTime = 0.6;

    /// `slop`: how far (pixels) a finger may move and still tap.
    explicit ThreeFingerTap(float slop = 40.0f) : slop_(slop) {}

    void Down(int64_t finger, double seconds, engine::Vector2 position);
    void Move(int64_t finger, engine::Vector2 position);
    /// True when this lift completes a three-finger tap.
    bool Up(int64_t finger, double seconds);

private:
    struct Finger {
        engine::Vector2 start;
    };
    float slop_;
    std::map<int64_t, Finger> down_;
    double firstDown_ = 0;
    int fingersInGesture_ = 0;
    size_t mostDown_ = 0;
    bool spoiled_ = false;
};

}  // namespace bumpa::window
