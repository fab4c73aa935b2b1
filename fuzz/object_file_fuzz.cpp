// Level, scene and template files as the resource loader reads them, built with every game component
// registered (under an inactive holder, so that only the reader and the fields' binding run).
#include <nlohmann/json.hpp>

#include "engine/core/json_depth.h"
#include "engine/core/log.h"
#include "engine/resources/object_file.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene.h"
#include "fuzz/fuzz_support.h"
#include "game/game_components.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static engine::Runtime* runtime = [] {
        engine::Log::SetConsoleEnabled(false);
        Game::Scripts::RegisterGameComponents();
        return new engine::Runtime;
    }();
    std::string_view text = fuzzing::Text(data, size);
    if (engine::JsonNestingDepth(text) > engine::kMaxJsonDepth) return 0;
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false, /*ignore_comments=*/true);
    if (json.is_discarded()) return 0;

    engine::GameObject* holder = engine::GameObject::Create("Holder", nullptr);
    holder->SetActive(false);
    engine::ObjectFile file("Fuzz.json");
    if (engine::GameObject* built = file.BuildTemplate(json, &holder->transform(), "Fuzz")) {
        engine::GameObject* copy = engine::Instantiate(*built, &holder->transform());
        (void)copy;
    }
    engine::Destroy(holder);
    runtime->Step(0.02f);
    return 0;
}
