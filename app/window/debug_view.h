#pragma once
// The F3 debug view: colliders as wireframes (triggers in orange), the navigation mesh, the agents'
// paths, the player's predicted forward jump and whatever code put into engine::DebugDraw, drawn over
// the scene from the main camera.
#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "app/window/gl_program.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"

namespace engine {
class Scene;
}

namespace bumpa::window {

class DebugView {
public:
    DebugView() = default;
    ~DebugView();
    DebugView(const DebugView&) = delete;
    DebugView& operator=(const DebugView&) = delete;

    bool Init(std::string& error);
    void Toggle() { enabled_ = !enabled_; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on) { enabled_ = on; }
    /// Draws into the scene's viewport (call between the scene and the interface).
    void Render(const engine::Scene& scene, int width, int height);
    /// How many line segments the last frame drew.
    size_t LastLineCount() const { return lastLines_; }

private:
    struct Vertex {
        float x, y, z, r, g, b;
    };
    void Line(engine::Vector3 a, engine::Vector3 b, engine::Color c);
    void Collect(const engine::Scene& scene);

    GlProgram program_;
    GLuint vao_ = 0, vbo_ = 0;
    std::vector<Vertex> vertices_;
    bool enabled_ = false;
    size_t lastLines_ = 0;
};

}  // namespace bumpa::window
