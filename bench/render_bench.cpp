// Drawing the match-sized scene, the stress level (100 enemies, 500 items) in play in the real game: the
// renderer's CPU side alone (finding what to draw, model matrices, grouping) and, when a display is
// there, the whole submission to a real GL context (glFinish included). The engine's side of the same
// frame is BM_MatchFrame/stress.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "app/window/scene_renderer.h"
#include "engine/visuals/camera.h"
#include "match_world.h"

namespace {

void BM_RenderSubmitCpu(benchmark::State& state) {
    bench::MatchWorld world("Stress", 2.0f);  // two seconds into the match
    bumpa::window::SceneRenderer renderer;
    engine::Vector3 eye = engine::Camera::main()->transform().Position();
    for (auto _ : state) {
        // Everything the renderer does before its GL calls: the registered renderers, their cached
        // world matrices, the normal matrices and the grouping by mesh.
        renderer.Prepare(eye, 960.0f / (2.0f * std::tan(30.0f * 3.14159265f / 180.0f)));
        benchmark::DoNotOptimize(renderer.InstanceData().data());
    }
    state.counters["renderers"] = renderer.LastFrame().renderers;
    state.counters["batches"] = static_cast<double>(renderer.Batches().size());
    state.counters["vertices"] = renderer.LastFrame().vertices;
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
        bench::MatchWorld world("Stress", 2.0f);  // two seconds into the match
        bumpa::window::SceneRenderer renderer;
        std::string error;
        if (!renderer.Init(error)) state.SkipWithError(error.c_str());
        renderer.Render(world.runtime().scene(), 540, 960);
        glFinish();
        for (auto _ : state) {
            renderer.Render(world.runtime().scene(), 540, 960);
            glFinish();
        }
        state.counters["draws"] = renderer.LastFrame().drawCalls;
        state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    }
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_RenderSubmit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
