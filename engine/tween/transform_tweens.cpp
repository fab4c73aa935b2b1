/*
 * Builds the tweens that animate a transform's position, rotation or scale. Each builder pairs a
 * getter with a setter on the transform, gives them to the current TweenManager and passes the
 * result through Own, which tags the tween with the transform and links it to the transform's
 * life. DoKill, DoComplete and DoRewind pass that same tag to the manager. Values are written
 * through the transform's own setters, so every step marks poses stale and tells watchers as a
 * direct write would.
 */
#include "engine/tween/transform_tweens.h"

#include "engine/scene/transform.h"
#include "engine/tween/tween_manager.h"

namespace engine {

namespace {

TweenManager& Tweens() {
    return TweenManager::Current();
}

// The getters and setters keep a raw pointer: the link is checked before each of their calls.
Tween Own(Transform& t, Tween tween) {
    // The link captures a Ref and not the raw pointer, so it can still be asked after the
    // transform is gone. The target is the transform's address, the same key DoKill, DoComplete
    // and DoRewind pass.
    return tween.SetTarget(&t).SetLink([ref = Ref<Transform>(&t)] { return ref.IsAlive(); });
}

template <class Get, class Set>
Tween OwnTo(Transform& t, Get get, Set set, auto end, float duration) {
    // The type of end has to suit the getter and setter: Vector3 for positions, scales and euler
    // angles, float for a single axis, Quaternion for rotations.
    return Own(t, Tweens().To(get, set, end, duration));
}

}  // namespace

Tween DoMove(Transform& t, Vector3 end, float duration, bool snapping) {
    // Each step sets a world position, which SetPosition converts through the parent's pose at
    // that moment. A parent that moves meanwhile does not shift the end point, unlike in
    // DoLocalMove.
    Transform* p = &t;
    return OwnTo(
               t, [p] { return p->Position(); }, [p](Vector3 v) { p->SetPosition(v); }, end, duration)
        .SetSnapping(snapping);
}

Tween DoLocalMove(Transform& t, Vector3 end, float duration, bool snapping) {
    Transform* p = &t;
    return OwnTo(
               t, [p] { return p->LocalPosition(); }, [p](Vector3 v) { p->SetLocalPosition(v); }, end,
               duration)
        .SetSnapping(snapping);
}

namespace {

Tween LocalMoveAxis(Transform& t, int axis, float end, float duration, bool snapping) {
    Transform* p = &t;
    auto get = [p, axis] {
        Vector3 v = p->LocalPosition();
        return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
    };
    // Reads the position afresh on every step and replaces one component, so tweens on different
    // axes can run side by side. With axis 1 and x = 5, (1, 2, 3) becomes (1, 5, 3).
    auto set = [p, axis](float x) {
        Vector3 v = p->LocalPosition();
        (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = x;
        p->SetLocalPosition(v);
    };
    return OwnTo(t, get, set, end, duration).SetSnapping(snapping);
}

}  // namespace

Tween DoLocalMoveX(Transform& t, float end, float duration, bool snapping) {
    return LocalMoveAxis(t, 0, end, duration, snapping);
}
Tween DoLocalMoveY(Transform& t, float end, float duration, bool snapping) {
    return LocalMoveAxis(t, 1, end, duration, snapping);
}
Tween DoLocalMoveZ(Transform& t, float end, float duration, bool snapping) {
    return LocalMoveAxis(t, 2, end, duration, snapping);
}

Tween DoRotate(Transform& t, Quaternion end, float duration) {
    Transform* p = &t;
    return OwnTo(
        t, [p] { return p->Rotation(); }, [p](Quaternion q) { p->SetRotation(q); }, end, duration);
}

Tween DoRotate(Transform& t, Vector3 endEuler, float duration, RotateMode mode) {
    // A quaternion holds an orientation, not a number of turns, so an end of 360 degrees is the
    // same as 0 here. The other modes tween the three angles as plain numbers, which keeps a full
    // turn as a distance to cover.
    if (mode == RotateMode::Fast) return DoRotate(t, Quaternion::Euler(endEuler), duration);
    Transform* p = &t;
    return OwnTo(
        t, [p] { return p->EulerAngles(); }, [p](Vector3 e) { p->SetEulerAngles(e); }, endEuler, duration);
}

Tween DoLocalRotate(Transform& t, Quaternion end, float duration) {
    Transform* p = &t;
    return OwnTo(
        t, [p] { return p->LocalRotation(); }, [p](Quaternion q) { p->SetLocalRotation(q); }, end, duration);
}

Tween DoLocalRotate(Transform& t, Vector3 endEuler, float duration, RotateMode mode) {
    // The same choice as in DoRotate, but the angles are relative to the parent, so the object
    // also turns with it.
    if (mode == RotateMode::Fast) return DoLocalRotate(t, Quaternion::Euler(endEuler), duration);
    Transform* p = &t;
    return OwnTo(
        t, [p] { return p->LocalEulerAngles(); }, [p](Vector3 e) { p->SetLocalEulerAngles(e); }, endEuler,
        duration);
}

Tween DoScale(Transform& t, Vector3 end, float duration) {
    Transform* p = &t;
    return OwnTo(
        t, [p] { return p->LocalScale(); }, [p](Vector3 s) { p->SetLocalScale(s); }, end, duration);
}

Tween DoScale(Transform& t, float end, float duration) {
    return DoScale(t, Vector3{end, end, end}, duration);
}

Tween DoPunchPosition(Transform& t, Vector3 punch, float duration, int vibrato, float elasticity) {
    Transform* p = &t;
    // Punches work on local values, so the object keeps following its parent while it swings.
    return Own(t,
               Tweens().Punch([p] { return p->LocalPosition(); }, [p](Vector3 v) { p->SetLocalPosition(v); },
                              punch, duration, vibrato, elasticity));
}

Tween DoPunchRotation(Transform& t, Vector3 punch, float duration, int vibrato, float elasticity) {
    Transform* p = &t;
    // The punch stays a Vector3 although the getter and setter deal in quaternions, unlike the
    // position and scale punches, where both sides are vectors.
    return Own(
        t, Tweens().Punch([p] { return p->LocalRotation(); }, [p](Quaternion q) { p->SetLocalRotation(q); },
                          punch, duration, vibrato, elasticity));
}

Tween DoPunchScale(Transform& t, Vector3 punch, float duration, int vibrato, float elasticity) {
    Transform* p = &t;
    return Own(t, Tweens().Punch([p] { return p->LocalScale(); }, [p](Vector3 s) { p->SetLocalScale(s); },
                                 punch, duration, vibrato, elasticity));
}

Tween DoShakePosition(Transform& t, float duration, Vector3 strength, int vibrato, float randomness,
                      bool snapping, bool fadeOut) {
    Transform* p = &t;
    // Snapping is not an argument of Shake; it is set on the finished tween. The rotation and
    // scale shakes do not offer it.
    return Own(t,
               Tweens().Shake([p] { return p->LocalPosition(); }, [p](Vector3 v) { p->SetLocalPosition(v); },
                              duration, strength, vibrato, randomness, fadeOut))
        .SetSnapping(snapping);
}

Tween DoShakeRotation(Transform& t, float duration, Vector3 strength, int vibrato, float randomness,
                      bool fadeOut) {
    Transform* p = &t;
    return Own(
        t, Tweens().Shake([p] { return p->LocalRotation(); }, [p](Quaternion q) { p->SetLocalRotation(q); },
                          duration, strength, vibrato, randomness, fadeOut));
}

Tween DoShakeScale(Transform& t, float duration, Vector3 strength, int vibrato, float randomness,
                   bool fadeOut) {
    Transform* p = &t;
    return Own(t, Tweens().Shake([p] { return p->LocalScale(); }, [p](Vector3 s) { p->SetLocalScale(s); },
                                 duration, strength, vibrato, randomness, fadeOut));
}

Tween DoPath(Transform& t, std::span<const Vector3> waypoints, float duration, PathType type,
             int resolution) {
    Transform* p = &t;
    // Waypoints are world positions, so the path stays in place when the parent moves. DoLocalPath
    // reads them in the parent's space, and its path travels with the parent.
    return Own(t, Tweens().Path([p] { return p->Position(); }, [p](Vector3 v) { p->SetPosition(v); },
                                waypoints, duration, type, resolution));
}

Tween DoLocalPath(Transform& t, std::span<const Vector3> waypoints, float duration, PathType type,
                  int resolution) {
    Transform* p = &t;
    return Own(t,
               Tweens().Path([p] { return p->LocalPosition(); }, [p](Vector3 v) { p->SetLocalPosition(v); },
                             waypoints, duration, type, resolution));
}

int DoKill(Transform& t, bool complete) {
    // Selects by target and not by kind: moves, rotations, scales, punches, shakes and paths built
    // here all carry this address. To stop just one of them, keep the Tween its builder returned.
    return Tweens().Kill(&t, complete);
}
int DoComplete(Transform& t) {
    return Tweens().Complete(&t);
}
int DoRewind(Transform& t, bool includeDelay) {
    return Tweens().Rewind(&t, includeDelay);
}

}  // namespace engine
