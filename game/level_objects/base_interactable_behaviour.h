#pragma once
// The base of everything on a platform that a character can eat or run into. A template of it is one
// item kind of a level.
#include "engine/scene/component.h"

namespace Game::Scripts::LevelObjects {

class BaseInteractableBehaviour : public engine::Component {
public:
    BUMPA_COMPONENT(BaseInteractableBehaviour)
};

}  // namespace Game::Scripts::LevelObjects
