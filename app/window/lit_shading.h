#pragma once
// The scene's one lit shading, shared by every mesh renderer of the window.
#include <epoxy/gl.h>

namespace bumpa::window {

class GlProgram;
struct SceneDrawContext;

/// The lit shading's camera and light uniforms in one program, looked up once after it is built.
struct LitUniforms {
    GLint viewProj = -1, lightDir = -1, lightColor = -1, ambient = -1, cameraPos = -1;

    static LitUniforms Of(const GlProgram& program);
    /// Sets the frame's camera and light; `program` of Of must be in use.
    void Set(const SceneDrawContext& context) const;
};

// Half-Lambert-softened sun, a sky/ground tinted ambient and a faint rim: the flat, friendly look of a
// casual phone game, with no texture needed.
inline constexpr const char* kLitFs = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
flat in vec4 vColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
out vec4 frag;
void main() {
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uCameraPos - vWorld);
    if (dot(n, v) < 0.0) n = -n;
    float ndl = dot(n, -uLightDir);
    float diff = 0.75 * max(ndl, 0.0) + 0.25 * (ndl * 0.5 + 0.5);
    float hemi = 0.85 + 0.15 * n.y;
    vec3 c = vColor.rgb * (uAmbient * hemi + uLightColor * diff);
    float edge = 1.0 - max(dot(n, v), 0.0);
    float rim = edge * edge * edge * 0.18;  // a cube by products: a software rasteriser's pow is costly
    frag = vec4(c + vec3(rim), vColor.a);
})";

}  // namespace bumpa::window
