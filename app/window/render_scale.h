#pragma once
// Renders the scene at a fraction of the window's size and stretches it over the window, so a lower
// quality setting costs fewer pixels while the window keeps its size. The interface is drawn afterwards at
// the window's own size and stays sharp. At scale 1 the scene goes straight into the window.
#include <epoxy/gl.h>

#include <string>

#include "app/window/gl_program.h"

namespace bumpa::window {

class RenderScale {
public:
    RenderScale() = default;
    ~RenderScale();
    RenderScale(const RenderScale&) = delete;
    RenderScale& operator=(const RenderScale&) = delete;

    /// Builds the stretching program; false with `error` set when the driver refuses it.
    bool Init(std::string& error);
    /// Fractions of the window's width and height, each kept within [0.1, 1].
    void SetScale(float x, float y);
    float ScaleX() const { return scaleX_; }
    float ScaleY() const { return scaleY_; }

    /// Binds where the scene is to be drawn for a window of `windowW` x `windowH` pixels and gives that
    /// target's size.
    void Begin(int windowW, int windowH, int& width, int& height);
    /// Puts the drawn scene over the whole window (nothing to do at scale 1); the window's framebuffer is
    /// bound afterwards.
    void End(int windowW, int windowH);

private:
    bool Scaled() const { return scaleX_ < 1.0f || scaleY_ < 1.0f; }
    void Resize(int width, int height);
    void Release();

    GlProgram blit_;
    GLuint vao_ = 0;
    // Multisampled target the scene draws into, resolved into a texture that is then stretched.
    GLuint msFbo_ = 0, msColor_ = 0, msDepth_ = 0;
    GLuint fbo_ = 0, texture_ = 0;
    int width_ = 0, height_ = 0, samples_ = 0;
    float scaleX_ = 1.0f, scaleY_ = 1.0f;
};

}  // namespace bumpa::window
