#pragma once
// The HUD's count of enemies still in the match, so the player knows the goal and how far she is: it
// reads the current match each frame and rewrites its text only when the count changes, with a pop.
// Name labels keep clear of the HUD's top band, down to this pill's foot, while it shows.
#include <string>

#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/ui/text.h"

namespace Game::Scripts::UI {

class EnemiesLeftElement : public engine::Component {
public:
    BUMPA_COMPONENT(EnemiesLeftElement)

    /// The count shown; -1 before a match is up.
    int Shown() const { return _shown; }
    /// "3 LEFT", "1 LEFT".
    static std::string Format(int left);

    void OnEnable() override { _shown = -1; }
    void OnDisable() override;
    void Update() override;
    void Configure(engine::Archive& a) override { a.Field("_text", _text); }

private:
    engine::Ref<engine::Text> _text;
    int _shown = -1;
};

}  // namespace Game::Scripts::UI
