/*
 * Looks up the lit shader's uniform locations once and uploads the camera and light through them
 * for a frame. A name the linked program lacks gives -1, which GL silently ignores on upload.
 */
#include "app/window/lit_shading.h"

#include "app/window/gl_program.h"
#include "app/window/scene_renderer.h"

namespace bumpa::window {

LitUniforms LitUniforms::Of(const GlProgram& program) {
    LitUniforms u;
    u.viewProj = program.Uniform("uViewProj");
    u.lightDir = program.Uniform("uLightDir");
    u.lightColor = program.Uniform("uLightColor");
    u.ambient = program.Uniform("uAmbient");
    u.cameraPos = program.Uniform("uCameraPos");
    return u;
}

void LitUniforms::Set(const SceneDrawContext& c) const {
    // GL_FALSE means no transposing: the matrix must already be stored column by column.
    glUniformMatrix4fv(viewProj, 1, GL_FALSE, c.viewProj.m.data());
    glUniform3f(lightDir, c.lightDirection.x, c.lightDirection.y, c.lightDirection.z);
    glUniform3f(lightColor, c.lightColor.r, c.lightColor.g, c.lightColor.b);
    glUniform3f(ambient, c.ambient.r, c.ambient.g, c.ambient.b);
    glUniform3f(cameraPos, c.cameraPosition.x, c.cameraPosition.y, c.cameraPosition.z);
}

}  // namespace bumpa::window
