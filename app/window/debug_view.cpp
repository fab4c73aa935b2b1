/*
 * Draws what the physics, navigation and trajectory code work with as coloured lines over the
 * rendered scene. In each enabled frame Render empties the vertex list, Collect refills it from
 * the live world through Line, and the whole list goes to the GPU in one draw call. Nothing is
 * kept between frames except the GL objects that Init creates, so Init must have succeeded before
 * Render draws.
 */
#include "app/window/debug_view.h"

#include <cmath>

#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene.h"
#include "engine/visuals/camera.h"
#include "engine/visuals/debug_draw.h"
#include "game/characters/character_controller.h"
#include "game/characters/match_controller.h"
#include "game/characters/trajectory_builder.h"
#include "game/flow/bumpa_level_behaviour.h"
#include "game/flow/in_game_controller.h"

namespace bumpa::window {

using engine::Color;
using engine::Quaternion;
using engine::Vector3;

namespace {

// The two attribute locations must match those set up in Init.
const char* kLineVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aColor;
uniform mat4 uViewProj;
out vec3 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";
const char* kLineFs = R"(#version 330 core
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

const Color kSolid{0.15f, 0.95f, 0.35f, 1};
const Color kTrigger{1.0f, 0.55f, 0.1f, 1};
const Color kNavMesh{0.2f, 0.75f, 1.0f, 1};
const Color kPath{1.0f, 0.95f, 0.2f, 1};
const Color kJump{1.0f, 0.3f, 0.85f, 1};
// Each segment spans 18 degrees.
constexpr int kCircleSegments = 20;
// The forward jump the preview predicts for the player's character: a push up and ahead.
constexpr float kPreviewJumpForce = 350;

}  // namespace

// Names that are still zero are skipped, so a view whose Init failed or never ran can be
// destroyed. Otherwise the GL context must still be current.
DebugView::~DebugView() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

bool DebugView::Init(std::string& error) {
    if (!program_.Build(kLineVs, kLineFs, error)) return false;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    // The buffer has to be bound before the attribute pointers are set, because the vertex array
    // remembers the buffer bound at that moment.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(1);
    // The colour follows the three position floats, 12 bytes into the vertex.
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    return true;
}

// Adds exactly two vertices, which GL_LINES and the line count in Render rely on. The colour's
// alpha is dropped.
void DebugView::Line(Vector3 a, Vector3 b, Color c) {
    vertices_.push_back({a.x, a.y, a.z, c.r, c.g, c.b});
    vertices_.push_back({b.x, b.y, b.z, c.r, c.g, c.b});
}

void DebugView::Collect(const engine::Scene& scene) {
    // u and v must be perpendicular unit vectors, or the outline becomes an ellipse. The last
    // segment ends at a full turn and so closes the circle.
    auto circle = [&](Vector3 center, Vector3 u, Vector3 v, float r, Color c) {
        for (int i = 0; i < kCircleSegments; ++i) {
            float a0 = 6.2831853f * float(i) / kCircleSegments,
                  a1 = 6.2831853f * float(i + 1) / kCircleSegments;
            Line(center + (u * std::cos(a0) + v * std::sin(a0)) * r,
                 center + (u * std::cos(a1) + v * std::sin(a1)) * r, c);
        }
    };
    if (auto* world = engine::PhysicsWorld::Current()) {
        for (const engine::ColliderBody* b : world->Bodies()) {
            const engine::WorldShape& s = b->shape;
            Color c = b->trigger ? kTrigger : kSolid;
            Vector3 x = s.rotation * Vector3::Right(), y = s.rotation * Vector3::Up(),
                    z = s.rotation * Vector3::Forward();
            switch (s.kind) {
                case engine::ShapeKind::Box: {
                    Vector3 h = s.halfExtents;
                    // The bits of i choose the side on each axis: 5, binary 101, is +x, -y, +z.
                    auto corner = [&](int i) {
                        return s.center + x * (i & 1 ? h.x : -h.x) + y * (i & 2 ? h.y : -h.y) +
                               z * (i & 4 ? h.z : -h.z);
                    };
                    // Each corner is joined to those with one more bit set, which gives every one
                    // of the 12 edges once: corner 0 goes to 1, 2 and 4, corner 7 to none.
                    for (int i = 0; i < 8; ++i)
                        for (int bit : {1, 2, 4})
                            if (!(i & bit)) Line(corner(i), corner(i | bit), c);
                    break;
                }
                case engine::ShapeKind::Sphere:
                    circle(s.center, x, y, s.radius, c);
                    circle(s.center, y, z, s.radius, c);
                    circle(s.center, x, z, s.radius, c);
                    break;
                case engine::ShapeKind::Capsule: {
                    Vector3 a, e;
                    s.Segment(a, e);
                    Vector3 axis = (e - a).Normalized();
                    // Without a usable axis the cross products below would vanish, so the shape's
                    // own up direction stands in.
                    if (axis == Vector3::Zero()) axis = y;
                    // Crossing two nearly parallel vectors gives almost nothing, so an axis close
                    // to vertical is crossed with Right instead of Up.
                    Vector3 u = std::fabs(axis.y) < 0.9f
                                    ? Vector3::Cross(axis, Vector3::Up()).Normalized()
                                    : Vector3::Cross(axis, Vector3::Right()).Normalized();
                    Vector3 v = Vector3::Cross(axis, u);
                    circle(a, u, v, s.radius, c);
                    circle(e, u, v, s.radius, c);
                    for (Vector3 side : {u, -u, v, -v}) Line(a + side * s.radius, e + side * s.radius, c);
                    // Whole circles in the plane of the axis: their outer halves outline the round
                    // caps, their inner halves lie within the body.
                    circle(a, u, axis, s.radius, c);
                    circle(e, u, axis, s.radius, c);
                    break;
                }
                case engine::ShapeKind::Mesh:
                    // Three points make a triangle and an incomplete rest is skipped: 7 points
                    // give two triangles. Adding to i, not subtracting from the unsigned size,
                    // keeps an empty list from wrapping around.
                    for (size_t i = 0; i + 2 < s.triangles.size(); i += 3) {
                        Line(s.triangles[i], s.triangles[i + 1], c);
                        Line(s.triangles[i + 1], s.triangles[i + 2], c);
                        Line(s.triangles[i + 2], s.triangles[i], c);
                    }
                    break;
            }
        }
    }
    // The mesh a little above the ground it lies on, so it shows through the platform's top.
    auto nav = engine::NavMesh::Triangulation();
    Vector3 lift(0, 0.03f, 0);
    for (size_t i = 0; i + 2 < nav.size(); i += 3) {
        Line(nav[i] + lift, nav[i + 1] + lift, kNavMesh);
        Line(nav[i + 1] + lift, nav[i + 2] + lift, kNavMesh);
        Line(nav[i + 2] + lift, nav[i] + lift, kNavMesh);
    }
    for (auto* agent : scene.FindAllActive<engine::NavMeshAgent>()) {
        auto corners = agent->PathCorners();
        // Starting at 1 means a path with fewer than two corners draws nothing.
        for (size_t i = 1; i < corners.size(); ++i) Line(corners[i - 1] + lift, corners[i] + lift, kPath);
    }
    using namespace Game::Scripts;
    // Each link may be missing, for example outside a match or in a level of another type; the
    // jump preview is then left out.
    if (auto* game = Controllers::InGameController::Instance())
        if (auto* level = dynamic_cast<Behaviours::BumpaLevelBehaviour*>(game->CurrentLevel()))
            if (auto* match = level->MatchController())
                if (auto* player = match->Player()) {
                    engine::Transform& t = player->transform();
                    // The mask has every layer's bit except bit 2.
                    Characters::TrajectoryBuilder builder(engine::Physics::AllLayers & ~(1 << 2));
                    // Starts slightly above the character's position; with a level forward
                    // direction the push points 45 degrees upwards.
                    auto tr = builder.CreateTrajectory(t.Position() + Vector3(0, 0.1f, 0),
                                                       (t.Forward() + Vector3::Up()).Normalized(),
                                                       kPreviewJumpForce);
                    for (size_t i = 1; i < tr.Path.size(); ++i) Line(tr.Path[i - 1], tr.Path[i], kJump);
                }
    for (const auto& l : engine::DebugDraw::Lines()) Line(l.from, l.to, l.color);
}

void DebugView::Render(const engine::Scene& scene, int width, int height) {
    // Reset before the early returns, so a frame that draws nothing reports zero lines.
    lastLines_ = 0;
    if (!enabled_) return;
    engine::Camera* cam = engine::Camera::main();
    if (!cam || width <= 0 || height <= 0) return;
    vertices_.clear();
    Collect(scene);
    lastLines_ = vertices_.size() / 2;
    if (vertices_.empty()) return;
    engine::Matrix4x4 viewProj = cam->ProjectionMatrix() * cam->WorldToCameraMatrix();
    glViewport(0, 0, width, height);
    // Lets the lines show through the scene's geometry. The depth test is still off on return, so
    // later drawing that needs it has to enable it.
    glDisable(GL_DEPTH_TEST);
    glUseProgram(program_.Id());
    // Sent without transposing, so the matrix must be stored column by column.
    glUniformMatrix4fv(program_.Uniform("uViewProj"), 1, GL_FALSE, viewProj.m.data());
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The buffer is allocated anew each time, so the number of lines may change freely from frame
    // to frame.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_LINES, 0, GLsizei(vertices_.size()));
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace bumpa::window
