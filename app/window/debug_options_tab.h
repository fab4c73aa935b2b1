#pragma once
// The debug panel's tab "Options": the options registered with the debug panel service in their order,
// as read-only texts, number fields and buttons; a button that clears stored data asks first.
#include <map>
#include <optional>
#include <string>

#include "engine/ui/rect_transform.h"

namespace bumpa::window {

class DebugOptionsTab {
public:
    /// Starts a frame of the panel: where options were drawn is measured again.
    void NewFrame() { optionRects_.clear(); }
    /// Draws the options into the open tab.
    void Draw(float fontSize);
    /// Draws the waiting question as a modal over the panel, whichever tab shows.
    void DrawQuestion(float fontSize);
    /// Forgets what the last frames drew and drops the question (the panel closed).
    void Clear();

    /// Where an option's control was drawn in the last frame (drawable pixels, origin top-left).
    std::optional<engine::Rect> OptionRect(const std::string& name) const;
    /// The question waiting for an answer ("Clear all stored data?"), empty when none.
    const std::string& PendingQuestion() const { return question_; }
    /// The question's buttons as drawn in the last frame.
    std::optional<engine::Rect> AnswerRect(bool yes) const { return yes ? yesRect_ : noRect_; }

private:
    std::map<std::string, engine::Rect> optionRects_;
    std::string question_, questionOption_;
    bool askNow_ = false;
    std::optional<engine::Rect> yesRect_, noRect_;
};

}  // namespace bumpa::window
