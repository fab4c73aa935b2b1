/*
 * Converts between world and screen through a view and a projection matrix that each camera keeps.
 * Each conversion goes through Current, which compares the pose version, screen size and lens
 * settings with those last used and rebuilds only the matrix that is out of date. Enabled cameras
 * sit in a shared set, from which main picks one at each call.
 */
#include "engine/visuals/camera.h"

#include "engine/core/active_set.h"
#include "engine/platform/screen.h"
#include "engine/scene/game_object.h"

namespace engine {

Camera* Camera::main() {
    // The cameras that are active and enabled register themselves; the set is small, so the rule (the
    // first tagged one, else the first, by creation order) is applied to it at each call.
    Camera* tagged = nullptr;
    Camera* first = nullptr;
    for (Camera* c : ActiveSet<Camera>::Of().Items()) {
        // Creation order is compared explicitly, so the choice doesn't hinge on the order of the
        // set.
        if (!first || c->CreationOrder() < first->CreationOrder()) first = c;
        if (c->gameObject().Tag() == "MainCamera" &&
            (!tagged || c->CreationOrder() < tagged->CreationOrder()))
            tagged = c;
    }
    return tagged ? tagged : first;
}

void Camera::OnEnable() {
    ActiveSet<Camera>::Of().Add(*this, activeSlot_);
}
void Camera::OnDisable() {
    ActiveSet<Camera>::Of().Remove(activeSlot_);
}

float Camera::Aspect() const {
    // Converted before dividing: 1920 by 1080 gives about 1.78, where integer division would give
    // 1.
    return float(Screen::Width()) / float(Screen::Height());
}

const Camera::Matrices& Camera::Current() const {
    Matrices& m = matrices_;
    const Transform& t = transform();
    uint64_t pose = t.WorldVersion();
    if (pose != m.poseVersion) {
        // The object's scale is replaced by one, so scaling it distorts neither the view nor the
        // depth that WorldToScreenPoint returns.
        m.view = Matrix4x4::TRS(t.Position(), t.Rotation(), Vector3::One()).Inverse();
        m.poseVersion = pose;
    }
    int w = Screen::Width(), h = Screen::Height();
    // The flag forces the first build, whatever the settings are.
    if (!m.hasProjection || w != m.screenWidth || h != m.screenHeight || fieldOfView_ != m.fieldOfView ||
        near_ != m.nearClip || far_ != m.farClip) {
        m.projection = Matrix4x4::Perspective(fieldOfView_, Aspect(), near_, far_);
        m.screenWidth = w, m.screenHeight = h;
        m.fieldOfView = fieldOfView_, m.nearClip = near_, m.farClip = far_;
        m.hasProjection = true;
    }
    return m;
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
    return Current().view;
}

Matrix4x4 Camera::ProjectionMatrix() const {
    return Current().projection;
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    // Two products, as before the matrices were kept: their product would round differently.
    const Matrices& m = Current();
    Vector3 view = m.view.MultiplyPoint(world);
    Vector3 ndc = m.projection.MultiplyPoint(view);
    // Maps -1..1 to pixels: on a screen 800 wide, x = 0 lands at 400 and x = -1 at 0. The depth
    // comes from view space, because the projected z is not a distance.
    return {(ndc.x * 0.5f + 0.5f) * float(Screen::Width()), (ndc.y * 0.5f + 0.5f) * float(Screen::Height()),
            view.z};
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
    float nx = screen.x / float(Screen::Width()) * 2 - 1, ny = screen.y / float(Screen::Height()) * 2 - 1;
    // Undoes both matrices at once, then takes the pixel back to the world at projected depths -1
    // and 1. The ray runs from the first point towards the second, so its origin lies on the near
    // plane, not at the camera's position.
    Matrix4x4 inv = (ProjectionMatrix() * WorldToCameraMatrix()).Inverse();
    Vector3 a = inv.MultiplyPoint({nx, ny, -1}), b = inv.MultiplyPoint({nx, ny, 1});
    return {a, (b - a).Normalized()};
}

void Camera::Configure(Archive& a) {
    a.Field("fieldOfView", fieldOfView_)
        .Field("nearClipPlane", near_)
        .Field("farClipPlane", far_)
        .Field("backgroundColor", background_);
}

}  // namespace engine
