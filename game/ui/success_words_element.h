#pragma once
// The word that pops up when the player grows or shrinks: it swells in, stays a second and shrinks away.
// A new word interrupts the stay or the shrink of the one before.
#include <functional>
#include <map>
#include <string>

#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/tween/tween.h"
#include "engine/ui/text.h"

namespace Game::Scripts::UI {

class SuccessWordsElement : public engine::Component {
public:
    BUMPA_COMPONENT(SuccessWordsElement)
    using Action = std::function<void()>;

    /// Shows the word of an upgrade level (0..4); a level without a word shows nothing.
    void ShootLevelSuccessWord(int level, Action onStartAction, Action onCompleteAction);
    engine::Text* Word() const { return _successWord.Get(); }

    void Start() override;
    void Configure(engine::Archive& a) override { a.Field("_successWord", _successWord); }

private:
    void FillWords();

    engine::Ref<engine::Text> _successWord;
    std::map<int, std::string> _levelSuccessWords;
    engine::Tween _successWordTween;
};

}  // namespace Game::Scripts::UI
