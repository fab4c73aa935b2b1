#pragma once
// A real window for the app's tests (under Xvfb when there is no display), shared by every test of the
// run, with helpers that read the drawn pixels and push input through SDL's event queue.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "app/window/window_app.h"
#include "engine/core/log.h"
#include "engine/ui/rect_transform.h"

namespace window_testing {

using bumpa::window::Capture;
using bumpa::window::WindowApp;
using engine::Log;
using engine::Rect;
using engine::Vector2;

// One window for the whole suite: opening and closing GL contexts over and over only tests the driver.
// It stays open until the process ends, so the GL driver stays loaded while the leak checker looks.
inline WindowApp* SharedWindow(std::string& error) {
    static WindowApp* app = nullptr;
    static std::string openError;
    static bool tried = false;
    if (!tried) {
        tried = true;
        auto a = std::make_unique<WindowApp>(bumpa::window::WindowOptions{});
        if (a->Open(openError)) app = a.release();
    }
    error = openError;
    return app;
}

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetConsoleEnabled(false);
        std::string error;
        app = SharedWindow(error);
        if (!app) GTEST_SKIP() << "no window can be opened here: " << error;
        app->ResetRuntime();
    }
    void TearDown() override {
        // The window stays for the next test; its runtime goes, so tests without a window can make theirs.
        if (app) app->DropRuntime();
        Log::SetConsoleEnabled(true);
    }

    /// Frames of 1/60 s each: window events, an engine step, drawing.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) app->RunFrame(1.0f / 60.0f);
    }
    /// One more frame, kept as pixels.
    const Capture& Shot() {
        app->RunFrame(1.0f / 60.0f, true);
        return app->LastCapture();
    }
    /// How many different colours a sample of every `stride`-th pixel holds.
    static size_t DistinctColours(const Capture& c, size_t stride) {
        std::set<uint32_t> colours;
        for (size_t i = 0; i < c.rgba.size(); i += 4 * stride)
            colours.insert(uint32_t(c.rgba[i]) << 16 | uint32_t(c.rgba[i + 1]) << 8 | c.rgba[i + 2]);
        return colours.size();
    }
    /// Pixels inside a screen rectangle (origin bottom-left) that pass `pred`.
    template <class P>
    static int CountIn(const Capture& c, Rect r, P pred) {
        int n = 0;
        for (int y = int(r.y); y < int(r.y + r.height); ++y)
            for (int x = int(r.x); x < int(r.x + r.width); ++x) {
                if (x < 0 || y < 0 || x >= c.width || y >= c.height) continue;
                const uint8_t* p = &c.rgba[(size_t(c.height - 1 - y) * size_t(c.width) + size_t(x)) * 4];
                n += pred(p[0], p[1], p[2]) ? 1 : 0;
            }
        return n;
    }
    /// Queues a left-button mouse event at a screen point; the next frame handles it.
    void PushMouse(Uint32 type, Vector2 screen) {
        Vector2 w = app->ScreenToWindow(screen);
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = SDL_GetWindowID(app->Window());
            e.motion.x = int(w.x);
            e.motion.y = int(w.y);
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.windowID = SDL_GetWindowID(app->Window());
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = int(w.x);
            e.button.y = int(w.y);
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    WindowApp* app = nullptr;
};

}  // namespace window_testing
