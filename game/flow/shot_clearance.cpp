#include "game/flow/shot_clearance.h"

#include <algorithm>

#include "engine/core/frame_hooks.h"
#include "engine/scene/game_object.h"
#include "engine/visuals/camera.h"

namespace Game::Scripts::Behaviours {

namespace {

// How near a point lies to the segment from a to b, and where along it (0 at a, 1 at b).
float SegmentDistance(engine::Vector3 p, engine::Vector3 a, engine::Vector3 b, float& along) {
    engine::Vector3 ab = b - a;
    float len = ab.SqrMagnitude();
    along = len > 0 ? std::clamp(engine::Vector3::Dot(p - a, ab) / len, 0.0f, 1.0f) : 0;
    return engine::Vector3::Distance(p, a + ab * along);
}

}  // namespace

void ShotClearance::Awake() {
    _shot = GetComponent<engine::VirtualCamera>();
}

void ShotClearance::LateUpdate() {
    if (!engine::FrameHooks::Drawn()) return;  // what it changes is only seen
    engine::VirtualCamera* shot = _shot.Get();
    engine::Transform* target = shot ? shot->lookAt.Get() : nullptr;
    engine::Camera* camera = engine::Camera::main();
    for (Faded& f : _faded) f.seen = false;
    if (target && camera) {
        engine::Vector3 eye = camera->transform().Position();
        engine::Vector3 aim = target->Position() + engine::Vector3{0, _targetHeight, 0};
        // Only what stands clear of the target itself: what lies within half a metre of it stays.
        float reach = 1 - 0.5f / std::max(0.5f, engine::Vector3::Distance(eye, aim));
        // Nothing farther from the sight line than the largest blocker's radius and the target's can
        // block it: the box around the line at that distance (and a little more, for rounding) lets
        // the level's hundreds of items past with six comparisons each.
        float margin = _largest + _targetRadius + 0.01f;
        engine::Vector3 low{std::min(eye.x, aim.x) - margin, std::min(eye.y, aim.y) - margin,
                            std::min(eye.z, aim.z) - margin};
        engine::Vector3 high{std::max(eye.x, aim.x) + margin, std::max(eye.y, aim.y) + margin,
                             std::max(eye.z, aim.z) + margin};
        for (engine::MeshRenderer* r : engine::MeshRenderer::Active()) {
            engine::Transform& t = r->transform();
            engine::Vector3 p = t.Position();
            if (p.x < low.x || p.y < low.y || p.z < low.z || p.x > high.x || p.y > high.y || p.z > high.z)
                continue;
            engine::Vector3 s = t.LossyScale();
            float radius = 0.5f * std::max({s.x, s.y, s.z});
            if (radius > _largest) continue;
            float along = 0;
            if (SegmentDistance(p, eye, aim, along) < radius + _targetRadius && along < reach) Fade(*r);
        }
    }
    RestoreUnseen();
}

void ShotClearance::Fade(engine::MeshRenderer& r) {
    for (Faded& f : _faded)
        if (f.renderer.Get() == &r) {
            f.seen = true;
            return;
        }
    engine::Color c = r.GetColor();
    _faded.push_back({engine::Ref<engine::MeshRenderer>(&r), c.a, true});
    c.a = std::min(c.a, _alpha);
    r.SetColor(c);
}

void ShotClearance::RestoreUnseen() {
    std::erase_if(_faded, [](Faded& f) {
        engine::MeshRenderer* r = f.renderer.Get();
        if (!r) return true;
        if (f.seen) return false;
        engine::Color c = r->GetColor();
        c.a = f.alpha;
        r->SetColor(c);
        return true;
    });
}

void ShotClearance::OnDisable() {
    for (Faded& f : _faded) f.seen = false;
    RestoreUnseen();
}

}  // namespace Game::Scripts::Behaviours
