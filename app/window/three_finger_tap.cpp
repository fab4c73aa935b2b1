/*
 * Judges one gesture at a time, from the first finger down on an empty screen until the last one
 * lifts; once spoiled, it stays spoiled until then.
 */
#include "app/window/three_finger_tap.h"

#include <cmath>

namespace bumpa::window {

void ThreeFingerTap::Down(int64_t finger, double seconds, engine::Vector2 position) {
    if (down_.empty()) {
        firstDown_ = seconds;
        fingersInGesture_ = 0;
        mostDown_ = 0;
        spoiled_ = false;
    }
    down_[finger] = {position};
    ++fingersInGesture_;
    if (down_.size() > mostDown_) mostDown_ = down_.size();
    // A fourth finger, or a third one that comes late, makes it some other gesture.
    if (fingersInGesture_ > 3 || (fingersInGesture_ == 3 && seconds - firstDown_ > kGatherTime))
        spoiled_ = true;
}

void ThreeFingerTap::Move(int64_t finger, engine::Vector2 position) {
    auto it = down_.find(finger);
    if (it == down_.end()) return;
    float dx = position.x - it->second.start.x, dy = position.y - it->second.start.y;
    if (std::sqrt(dx * dx + dy * dy) > slop_) spoiled_ = true;
}

bool ThreeFingerTap::Up(int64_t finger, double seconds) {
    if (down_.erase(finger) == 0) return false;
    if (!down_.empty()) return false;
    // mostDown_ requires all three fingers down at the same moment: three taps that overlap only
    // in pairs give fingersInGesture_ 3 but mostDown_ 2 and are refused.
    return !spoiled_ && fingersInGesture_ == 3 && mostDown_ == 3 && seconds - firstDown_ <= kTapTime;
}

}  // namespace bumpa::window
