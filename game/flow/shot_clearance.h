#pragma once
// Keeps what a shot looks at in sight: while its shot is live, level objects standing between the camera
// and the shot's target fade to a ghost of themselves, and get their colour back once out of the way.
#include <vector>

#include "engine/math/color.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/visuals/mesh_renderer.h"
#include "engine/visuals/virtual_camera.h"

namespace Game::Scripts::Behaviours {

class ShotClearance : public engine::Component {
public:
    BUMPA_COMPONENT(ShotClearance)

    /// The renderers faded now.
    size_t FadedCount() const { return _faded.size(); }

    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;
    void Configure(engine::Archive& a) override {
        a.Field("_alpha", _alpha)
            .Field("_targetHeight", _targetHeight)
            .Field("_targetRadius", _targetRadius)
            .Field("_largest", _largest);
    }

private:
    struct Faded {
        engine::Ref<engine::MeshRenderer> renderer;
        float alpha = 1;
        bool seen = false;
    };
    void Fade(engine::MeshRenderer& r);
    void RestoreUnseen();

    engine::Ref<engine::VirtualCamera> _shot;
    std::vector<Faded> _faded;
    /// What is left of a blocking object's opacity.
    float _alpha = 0.25f;
    /// The shot keeps this point above its target in sight (the character's chest), metres.
    float _targetHeight = 1.0f;
    /// The half-width of the target kept in sight (a character lying down covers more than its chest),
    /// metres: the part of an item that reaches this near the sight line fades.
    float _targetRadius = 0.6f;
    /// Objects larger than this (the platform, the sky) never block; metres.
    float _largest = 4.0f;
};

}  // namespace Game::Scripts::Behaviours
