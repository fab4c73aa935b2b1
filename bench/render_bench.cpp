// Drawing the match-sized scene: the renderer's CPU side alone (finding what to draw, model matrices,
// grouping) and, when a display is there, the whole submission to a real GL context (glFinish included).
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <string>

#include "app/stress_scene.h"
#include "app/window/scene_renderer.h"
#include "engine/app/runtime.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/matrix4x4.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/game_object.h"
#include "game/game_components.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct StressWorld {
    engine::Runtime runtime;
    StressWorld() {
        engine::Log::SetConsoleEnabled(false);
        engine::Random::Seed(7);
        Game::Scripts::RegisterGameComponents();
        app::StressSceneOptions options;
        options.respawnsPerFrame = 0;
        options.moving = false;
        app::BuildStressScene(runtime.scene(), options);
        runtime.Step(kFrame);
    }
    ~StressWorld() { engine::Log::SetConsoleEnabled(true); }
};

void BM_RenderSubmitCpu(benchmark::State& state) {
    StressWorld world;
    bumpa::window::SceneRenderer renderer;
    for (auto _ : state) {
        // What the renderer does before any GL call: its search for renderers and their world matrices.
        auto renderers = world.runtime.scene().FindAllActive<engine::MeshRenderer>();
        float sum = 0;
        for (auto* r : renderers) {
            engine::Transform& t = r->transform();
            engine::Matrix4x4 model = engine::Matrix4x4::TRS(t.Position(), t.Rotation(), t.LossyScale());
            engine::Matrix4x4 inv = model.Inverse();
            sum += model.m[0] + inv.m[0];
        }
        benchmark::DoNotOptimize(sum);
        state.counters["renderers"] = static_cast<double>(renderers.size());
    }
}
BENCHMARK(BM_RenderSubmitCpu)->Unit(benchmark::kMillisecond);

void BM_RenderSubmit(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display: run under xvfb-run for the GL figure");
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 540, 960, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!gl) {
        state.SkipWithError("no OpenGL 3.3 core context");
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    {
        StressWorld world;
        bumpa::window::SceneRenderer renderer;
        std::string error;
        if (!renderer.Init(error)) state.SkipWithError(error.c_str());
        renderer.Render(world.runtime.scene(), 540, 960);
        glFinish();
        for (auto _ : state) {
            renderer.Render(world.runtime.scene(), 540, 960);
            glFinish();
        }
        state.counters["vendor"] = 0;
        state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    }
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_RenderSubmit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine's frame of the same scene with 5 items eaten and put back each frame.
void BM_StressFrame(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    engine::Random::Seed(7);
    Game::Scripts::RegisterGameComponents();
    {
        engine::Runtime runtime;
        app::StressSceneOptions options;
        options.respawnsPerFrame = static_cast<int>(state.range(0));
        options.moving = false;
        app::BuildStressScene(runtime.scene(), options);
        for (int i = 0; i < 10; ++i) runtime.Step(kFrame);
        for (auto _ : state) runtime.Step(kFrame);
    }
    engine::Log::SetConsoleEnabled(true);
}
BENCHMARK(BM_StressFrame)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
