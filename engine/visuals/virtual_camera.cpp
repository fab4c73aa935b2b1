/*
 * Moves the main camera through the shots of the live virtual cameras. Enabling a virtual camera
 * stamps it and adds it to the live set; each late step the brain chooses one, lets it update its
 * own pose, and copies that pose and field of view to its own object and camera. When the choice
 * changes, the brain remembers the pose it had and eases from there to the new shot, which may
 * itself be moving.
 */
#include "engine/visuals/virtual_camera.h"

#include <cmath>

#include "engine/core/active_set.h"
#include "engine/core/clock.h"
#include "engine/core/frame_hooks.h"
#include "engine/math/mathf.h"
#include "engine/scene/game_object.h"
#include "engine/visuals/camera.h"

namespace engine {

namespace {

uint64_t g_activations = 0;  // orders ties in priority; only ever grows

// The share of the gap closed this frame so that about 99% of it is gone after `damping` seconds.
float Approach(float dt, float damping) {
    if (damping <= 0) return 1;
    // The exponential makes the lag independent of frame rate: two steps of dt / 2 leave the same
    // gap as one of dt. With damping 0.5, half a second leaves exp(-4.6), about 1%.
    return 1 - std::exp(-4.6f * dt / damping);
}

// Starts and ends with zero slope: 0.25 gives about 0.16, 0.5 gives 0.5. The clamp absorbs a last
// frame that runs past the end of the blend.
float EaseInOut(float t) {
    t = mathf::Clamp01(t);
    return t * t * (3 - 2 * t);
}

}  // namespace

void VirtualCamera::Configure(Archive& a) {
    a.Field("priority", priority)
        .Field("follow", follow)
        .Field("lookAt", lookAt)
        .Field("followOffset", followOffset)
        .Field("lookAtOffset", lookAtOffset)
        .Field("followDamping", followDamping)
        .Field("lookAtDamping", lookAtDamping)
        .Field("fieldOfView", fieldOfView);
}

void VirtualCamera::OnEnable() {
    // Every enabling takes a new, higher stamp, so no two live cameras tie in Choose.
    activation_ = ++g_activations;
    fresh_ = true;
    ActiveSet<VirtualCamera>::Of().Add(*this, liveSlot_);
}

void VirtualCamera::OnDisable() {
    ActiveSet<VirtualCamera>::Of().Remove(liveSlot_);
}

const std::vector<VirtualCamera*>& VirtualCamera::Live() {
    return ActiveSet<VirtualCamera>::Of().Items();
}

// Position comes first because the look direction is measured from the position just set. A fresh
// camera jumps to both goals; later calls close part of the gap.
void VirtualCamera::UpdateShot(float dt) {
    Transform& t = transform();
    if (Transform* target = follow.Get()) {
        Vector3 goal = target->Position() + followOffset;
        t.SetPosition(fresh_ ? goal
                             : Vector3::LerpUnclamped(t.Position(), goal, Approach(dt, followDamping)));
    }
    if (Transform* target = lookAt.Get()) {
        Vector3 to = target->Position() + lookAtOffset - t.Position();
        // A target within about 0.0001 units gives no usable direction, so the rotation stays as
        // it is.
        if (to.SqrMagnitude() > 1e-8f) {
            Quaternion goal = Quaternion::LookRotation(to.Normalized());
            t.SetRotation(fresh_ ? goal : Quaternion::Slerp(t.Rotation(), goal, Approach(dt, lookAtDamping)));
        }
    }
    fresh_ = false;
}

void CameraBrain::Configure(Archive& a) {
    a.Field("defaultBlend", defaultBlend);
}

void CameraBrain::OnEnable() {
    if (FrameHooks* hooks = FrameHooks::CurrentOrNull())
        token_ = hooks->LateStepped.Add([this] { ManualUpdate(Clock::Current().DeltaTime()); });
}

void CameraBrain::OnDisable() {
    if (FrameHooks* hooks = FrameHooks::CurrentOrNull()) hooks->LateStepped.Remove(token_);
    token_ = {};
}

// Returns null when no virtual camera is live. The result does not depend on the order of the live
// list.
VirtualCamera* CameraBrain::Choose() const {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* v : VirtualCamera::Live())
        if (!best || v->priority > best->priority ||
            (v->priority == best->priority && v->ActivationStamp() > best->ActivationStamp()))
            best = v;
    return best;
}

Camera* CameraBrain::OwnCamera() {
    GameObject::LookupStamp now = GameObject::CurrentLookupStamp();
    // A null result is cached too, so a brain without a camera does not search every frame.
    if (cameraStamp_ != now) {
        cameraStamp_ = now;
        camera_ = GetComponent<Camera>();
    }
    return camera_;
}

void CameraBrain::ManualUpdate(float dt) {
    Camera* camera = OwnCamera();
    Transform& me = transform();
    VirtualCamera* chosen = Choose();
    if (chosen != active_.Get()) {
        // Blend from what the screen shows now, so a change in the middle of a blend stays smooth.
        bool hadShot = active_.Get() != nullptr || blending_;
        active_ = chosen;
        // The first shot, with nothing shown before it, lands at once. Requiring a positive
        // defaultBlend also keeps the division by blendDuration_ below away from zero.
        blending_ = chosen && hadShot && defaultBlend > 0;
        blendTime_ = 0;
        // Copied so that changing defaultBlend during a blend affects only the next one.
        blendDuration_ = defaultBlend;
        fromPosition_ = me.Position();
        fromRotation_ = me.Rotation();
        fromFov_ = camera ? camera->FieldOfView() : 60;
    }
    // The main camera stays where it was. A pending cut is kept, and the next shot will not blend
    // because active_ is now null.
    if (!chosen) {
        blending_ = false;
        return;
    }
    // Comes after the change check, so it cancels a blend begun this very frame as well as one
    // already running.
    if (cutPending_) {
        blending_ = false;
        cutPending_ = false;
    }
    chosen->UpdateShot(dt);
    Vector3 p = chosen->transform().Position();
    Quaternion q = chosen->transform().Rotation();
    float fov = chosen->fieldOfView;
    if (blending_) {
        blendTime_ += dt;
        float k = EaseInOut(blendTime_ / blendDuration_);
        p = Vector3::LerpUnclamped(fromPosition_, p, k);
        q = Quaternion::Slerp(fromRotation_, q, k);
        fov = mathf::LerpUnclamped(fromFov_, fov, k);
        // At this point k has reached 1 and the pose is the shot's own, so ending the blend causes
        // no jump.
        if (blendTime_ >= blendDuration_) blending_ = false;
    }
    me.SetPosition(p);
    me.SetRotation(q);
    if (camera) camera->SetFieldOfView(fov);
}

}  // namespace engine
