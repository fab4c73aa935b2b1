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
    return float(Screen::Width()) / float(Screen::Height());
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
    return Matrix4x4::TRS(transform().Position(), transform().Rotation(), Vector3::One()).Inverse();
}

Matrix4x4 Camera::ProjectionMatrix() const {
    return Matrix4x4::Perspective(fieldOfView_, Aspect(), near_, far_);
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 view = WorldToCameraMatrix().MultiplyPoint(world);
    Vector3 ndc = ProjectionMatrix().MultiplyPoint(view);
    return {(ndc.x * 0.5f + 0.5f) * float(Screen::Width()), (ndc.y * 0.5f + 0.5f) * float(Screen::Height()),
            view.z};
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
    float nx = screen.x / float(Screen::Width()) * 2 - 1, ny = screen.y / float(Screen::Height()) * 2 - 1;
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
