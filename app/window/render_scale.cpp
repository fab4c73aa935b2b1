/*
 * Begin binds a reduced multisampled framebuffer when either scale is below 1 and the window's own
 * framebuffer otherwise; End resolves that target into a texture and stretches it over the window
 * with one triangle. Begin creates the targets when they are first needed and rebuilds them when
 * the pixel size changes. Init has to run first with a GL context current, since it builds the
 * program and sets the sample count the targets use. Begin and End go in pairs around the scene's
 * draws.
 */
#include "app/window/render_scale.h"

#include <algorithm>
#include <cmath>

namespace bumpa::window {

namespace {
// One triangle that covers the screen; its corners come from the vertex index.
const char* kBlitVs = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* kBlitFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
out vec4 outColor;
void main() { outColor = vec4(texture(uScene, vUv).rgb, 1.0); }
)";
}  // namespace

RenderScale::~RenderScale() {
    Release();
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

bool RenderScale::Init(std::string& error) {
    if (!blit_.Build(kBlitVs, kBlitFs, error)) return false;
    glGenVertexArrays(1, &vao_);
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples_ = std::min(4, static_cast<int>(maxSamples));
    return true;
}

void RenderScale::SetScale(float x, float y) {
    // A NaN or infinite scale becomes 1, because std::clamp would let NaN through; 0.05 becomes
    // 0.1 and 1.5 becomes 1.
    auto keep = [](float s) { return std::isfinite(s) ? std::clamp(s, 0.1f, 1.0f) : 1.0f; };
    scaleX_ = keep(x);
    scaleY_ = keep(y);
    // Begin does not call Resize at full scale, so targets left here would stay allocated.
    if (!Scaled()) Release();
}

void RenderScale::Release() {
    if (msFbo_) glDeleteFramebuffers(1, &msFbo_);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    GLuint buffers[] = {msColor_, msDepth_};
    for (GLuint b : buffers)
        if (b) glDeleteRenderbuffers(1, &b);
    if (texture_) glDeleteTextures(1, &texture_);
    // Zeroed names and sizes let Release run twice in a row and make the next Resize build anew.
    msFbo_ = msColor_ = msDepth_ = fbo_ = texture_ = 0;
    width_ = height_ = 0;
}

void RenderScale::Resize(int width, int height) {
    if (width == width_ && height == height_ && msFbo_) return;
    Release();
    width_ = width;
    height_ = height;

    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);

    glGenRenderbuffers(1, &msColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, msColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &msDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, msDepth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &msFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // A driver without this target draws the scene at the window's size instead.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        Release();
        // Scaled() is false from here on, so Begin uses the window and does not retry until
        // SetScale lowers a scale again.
        scaleX_ = scaleY_ = 1.0f;
    }
}

void RenderScale::Begin(int windowW, int windowH, int& width, int& height) {
    width = windowW;
    height = windowH;
    if (Scaled() && windowW > 0 && windowH > 0) {
        // Rounded to the nearest pixel and at least 1: a width of 1365 at scale 0.75 gives
        // 1023.75, so 1024.
        int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(windowW) * scaleX_)));
        int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(windowH) * scaleY_)));
        Resize(w, h);
        // Asked again because Resize sets both scales to 1 when the framebuffer is incomplete.
        if (Scaled()) {
            width = w;
            height = h;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, Scaled() ? msFbo_ : 0);
}

void RenderScale::End(int windowW, int windowH) {
    if (!Scaled() || !msFbo_) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    // Multisampled colour can only be resolved between rectangles of equal size, so the stretching
    // is left to the textured triangle below.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    glViewport(0, 0, windowW, windowH);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(blit_.Id());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glUniform1i(blit_.Uniform("uScene"), 0);
    // The core profile needs a vertex array bound even though the shader reads no attributes.
    // Vertex indices 0, 1 and 2 give the clip corners (-1, -1), (3, -1) and (-1, 3).
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace bumpa::window
