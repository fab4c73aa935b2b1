#pragma once
// A small scene that shows what the window draws, until the game's own scene exists: a platform under a
// sky, a few characters with round shadows, a level label, a hint with rich text and a button.
namespace engine {
class Runtime;
class Button;
class Text;
}  // namespace engine

namespace bumpa::window {

struct DemoScene {
    engine::Text* levelText = nullptr;
    engine::Text* hintText = nullptr;
    engine::Button* button = nullptr;
    engine::Text* buttonLabel = nullptr;
};

DemoScene BuildDemoScene(engine::Runtime& runtime);

}  // namespace bumpa::window
