/*
 * Shows a word for an upgrade level through two chained scale tweens on one text object. The first
 * swells the word; its completion creates the second, which waits, shrinks the word and then hides
 * it. The second tween is kept in a member so that the next call can kill it.
 */
#include "game/ui/success_words_element.h"

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tween_manager.h"

namespace Game::Scripts::UI {

void SuccessWordsElement::FillWords() {
    _levelSuccessWords = {{0, "Flat"}, {1, "Flat"}, {2, "Curvy!"}, {3, "Curvy!"}, {4, "Giant Butt!"}};
}

void SuccessWordsElement::Start() {
    if (engine::Text* word = _successWord.Get()) word->gameObject().SetActive(false);
    FillWords();
}

void SuccessWordsElement::ShootLevelSuccessWord(int level, Action onStartAction, Action onCompleteAction) {
    if (_levelSuccessWords.empty()) FillWords();  // a word before the first frame
    engine::Text* word = _successWord.Get();
    auto found = _levelSuccessWords.find(level);
    // An unknown level or a missing text ends the call here, and neither action is run.
    if (!word || found == _levelSuccessWords.end()) return;
    engine::Transform& t = word->transform();
    word->SetText(found->second);
    t.SetLocalScale(engine::Vector3::Zero());
    word->gameObject().SetActive(true);

    _successWordTween.Kill();
    engine::TweenManager::Current().Kill(&word->gameObject());
    engine::DoKill(t);

    // Either object may be destroyed while a tween runs, so the callbacks hold Refs and look them
    // up again.
    engine::Ref<engine::Text> ref(word);
    engine::Ref<SuccessWordsElement> self(this);
    engine::DoScale(t, 1.0f, 0.5f)
        .SetEase(engine::Ease::OutBack)
        .OnStart([onStartAction] {
            if (onStartAction) onStartAction();
        })
        .OnComplete([self, ref, onCompleteAction] {
            SuccessWordsElement* element = self.Get();
            engine::Text* w = ref.Get();
            if (!element || !w) return;
            // The shrink ends 2 s after the swell starts: 0.5 in, 1.0 waiting, 0.5 out. Only then
            // does the completion action run.
            element->_successWordTween = engine::DoScale(w->transform(), 0.0f, 0.5f)
                                             .SetEase(engine::Ease::InBack)
                                             .SetDelay(1.0f)
                                             .OnComplete([ref, onCompleteAction] {
                                                 if (onCompleteAction) onCompleteAction();
                                                 if (engine::Text* w2 = ref.Get())
                                                     w2->gameObject().SetActive(false);
                                             });
        });
}

}  // namespace Game::Scripts::UI
