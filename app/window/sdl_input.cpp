/*
 * Translates SDL events into the engine's pointer and key input. Handle sorts an event by type;
 * mouse and finger positions are converted to engine pixels, stored as the mouse position and
 * passed to the current event system if there is one, while keys are looked up in a table and
 * queued. The conversion uses the size last given to SetSize, so that has to be current before
 * events are handled. The held button and the finger slots persist between events, so that a move
 * or release is matched to its press.
 */
#include "app/window/sdl_input.h"

#include <SDL.h>

#include <optional>

#include "engine/platform/input.h"
#include "engine/ui/event_system.h"

namespace bumpa::window {

namespace {

struct GameKeyOf {
    SDL_Keycode sym;
    engine::KeyCode key;
};

// Looked up before the letters. The system's back key and Escape share one engine key, so the game
// cannot tell them apart.
constexpr GameKeyOf kGameKeys[] = {
    {SDLK_ESCAPE, engine::KeyCode::Escape},       {SDLK_AC_BACK, engine::KeyCode::Escape},
    {SDLK_SPACE, engine::KeyCode::Space},         {SDLK_RETURN, engine::KeyCode::Return},
    {SDLK_KP_PLUS, engine::KeyCode::KeypadPlus},  {SDLK_KP_MINUS, engine::KeyCode::KeypadMinus},
    {SDLK_BACKQUOTE, engine::KeyCode::Backquote}, {SDLK_LEFT, engine::KeyCode::Left},
    {SDLK_RIGHT, engine::KeyCode::Right},         {SDLK_UP, engine::KeyCode::Up},
    {SDLK_DOWN, engine::KeyCode::Down},
};

std::optional<engine::KeyCode> GameKey(SDL_Keycode sym) {
    for (const GameKeyOf& k : kGameKeys)
        if (k.sym == sym) return k.key;
    // Letters map by their distance from A: SDLK_d is 3 past SDLK_a and gives KeyCode::A + 3. This
    // needs the engine's letter codes to be consecutive and in alphabetical order.
    if (sym >= SDLK_a && sym <= SDLK_z) return engine::KeyCode(int(engine::KeyCode::A) + (sym - SDLK_a));
    return std::nullopt;
}

}  // namespace

float WindowSize::PixelsPerPointX() const {
    return windowWidth > 0 ? float(drawableWidth) / float(windowWidth) : 1.0f;
}

float WindowSize::PixelsPerPointY() const {
    return windowHeight > 0 ? float(drawableHeight) / float(windowHeight) : 1.0f;
}

// Scales to pixels and flips the vertical axis. With an 800x600 window and a 1600x1200 drawable,
// the point (100, 50) becomes (200, 1200 - 100) = (200, 1100); ToWindow takes that back to (100,
// 50).
engine::Vector2 WindowSize::ToScreen(float x, float y) const {
    return {x * PixelsPerPointX(), float(drawableHeight) - y * PixelsPerPointY()};
}

engine::Vector2 WindowSize::ToWindow(engine::Vector2 s) const {
    return {s.x / PixelsPerPointX(), (float(drawableHeight) - s.y) / PixelsPerPointY()};
}

// No releases are sent for what was held. A button or finger still down is simply unknown
// afterwards, so its later moves and release reach no event system until it is pressed again.
void SdlInput::Reset() {
    mouseDown_ = false;
    fingers_.clear();
}

void SdlInput::Handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONUP:
            HandleMouse(e);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            HandleFinger(e);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            HandleKey(e);
            break;
        default:
            break;
    }
}

void SdlInput::HandleMouse(const SDL_Event& e) {
    engine::EventSystem* es = engine::EventSystem::current();
    if (e.type == SDL_MOUSEMOTION) {
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;
        engine::Vector2 p = size_.ToScreen(float(e.motion.x), float(e.motion.y));
        engine::Input::SetMousePosition(p);
        // Hovering updates only the mouse position; the event system hears of moves during a
        // press.
        if (mouseDown_ && es) es->PointerMove(engine::kMousePointerId, p);
        return;
    }
    if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) return;
    engine::Vector2 p = size_.ToScreen(float(e.button.x), float(e.button.y));
    if (e.type == SDL_MOUSEBUTTONDOWN) {
        mouseDown_ = true;
        engine::Input::SetMousePosition(p);
        if (es) es->PointerDown(engine::kMousePointerId, p);
    } else if (mouseDown_) {
        mouseDown_ = false;
        if (es) es->PointerUp(engine::kMousePointerId, p);
    }
}

// Slots are reused but never shifted, so a finger keeps its id while others come and go. If
// fingers 7 and 9 hold ids 0 and 1 and 7 lifts, the next finger gets 0 while 9 stays 1.
int SdlInput::FingerPointer(int64_t finger, bool press) {
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (fingers_[i] == finger) return int(i);
    if (!press) return -1;
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (fingers_[i] == -1) {
            fingers_[i] = finger;
            return int(i);
        }
    fingers_.push_back(finger);
    return int(fingers_.size()) - 1;
}

void SdlInput::HandleFinger(const SDL_Event& e) {
    // Touch coordinates are fractions of the window.
    engine::Vector2 p{e.tfinger.x * float(size_.drawableWidth),
                      (1.0f - e.tfinger.y) * float(size_.drawableHeight)};
    int pointer = FingerPointer(int64_t(e.tfinger.fingerId), e.type == SDL_FINGERDOWN);
    if (pointer < 0) return;
    // Every tracked finger moves the one mouse position, so with several down it follows whichever
    // sent the last event.
    engine::Input::SetMousePosition(p);
    if (engine::EventSystem* es = engine::EventSystem::current()) {
        if (e.type == SDL_FINGERDOWN) es->PointerDown(pointer, p);
        if (e.type == SDL_FINGERMOTION) es->PointerMove(pointer, p);
        if (e.type == SDL_FINGERUP) es->PointerUp(pointer, p);
    }
    // The slot is freed only after PointerUp has been sent with its id, and the next finger down
    // may then take it.
    if (e.type == SDL_FINGERUP) fingers_[size_t(pointer)] = -1;
}

void SdlInput::HandleKey(const SDL_Event& e) {
    // A held key makes SDL send repeated key-downs; dropping them leaves one down and one up per
    // press.
    if (e.key.repeat) return;
    std::optional<engine::KeyCode> key = GameKey(e.key.keysym.sym);
    if (!key) return;
    if (e.type == SDL_KEYDOWN)
        engine::Input::QueueKeyDown(*key);
    else
        engine::Input::QueueKeyUp(*key);
}

}  // namespace bumpa::window
