#pragma once
// The follow target of the level's cameras: trails a source transform.
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace Game::Scripts::Controllers {

class CameraTarget : public engine::Component {
public:
    BUMPA_COMPONENT(CameraTarget)

    void SetSource(engine::Transform* source) { _source = source; }
    engine::Transform* Source() const { return _source.Get(); }

private:
    engine::Ref<engine::Transform> _source;
};

}  // namespace Game::Scripts::Controllers
