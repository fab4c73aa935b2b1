#pragma once
// A perspective camera. The main camera is the first active camera tagged "MainCamera", else the first
// active camera. Its background colour is what the renderer clears to: the level's sky.
#include <cstdint>

#include "engine/math/color.h"
#include "engine/math/matrix4x4.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"

namespace engine {

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera final : public Component {
public:
    BUMPA_COMPONENT(Camera)

    static Camera* main();

    /// Vertical field of view in degrees.
    float FieldOfView() const { return fieldOfView_; }
    void SetFieldOfView(float deg) { fieldOfView_ = deg; }
    float NearClipPlane() const { return near_; }
    void SetNearClipPlane(float d) { near_ = d; }
    float FarClipPlane() const { return far_; }
    void SetFarClipPlane(float d) { far_ = d; }
    Color BackgroundColor() const { return background_; }
    void SetBackgroundColor(Color c) { background_ = c; }

    /// Width over height of the screen.
    float Aspect() const;
    Matrix4x4 WorldToCameraMatrix() const;
    Matrix4x4 ProjectionMatrix() const;
    /// Screen pixels (origin bottom-left) and, in z, the distance in front of the camera.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    /// The ray from the camera through a screen pixel.
    Ray ScreenPointToRay(Vector2 screen) const;

    void Configure(Archive& a) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    // Labels and arrows project hundreds of points a frame through an unmoved camera: the matrices are
    // kept until the pose, the projection settings or the screen size differ from what they were made of.
    struct Matrices {
        Matrix4x4 view;
        Matrix4x4 projection;
        uint64_t poseVersion = 0;  // a transform's first pose is version 1
        int screenWidth = 0;
        int screenHeight = 0;
        float fieldOfView = 0;
        float nearClip = 0;
        float farClip = 0;
        bool hasProjection = false;
    };
    const Matrices& Current() const;

    mutable Matrices matrices_;
    int32_t activeSlot_ = -1;
    float fieldOfView_ = 60;
    float near_ = 0.3f;
    float far_ = 1000;
    Color background_{0.49f, 0.78f, 0.96f, 1};
};

}  // namespace engine
