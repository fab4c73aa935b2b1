#pragma once
// The registration of the engine's own component classes. It sits on top of the engine, beside the
// runtime, because it names a class of every subsystem; the registry itself stays below them.
namespace engine {

/// The engine's own components that data files may use: interface elements and what the renderer draws.
void RegisterEngineComponents();

}  // namespace engine
