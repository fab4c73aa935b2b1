/*
 * Sets up a stage on which one character model turns slowly while keys change its pose, level,
 * looks and body. BuildModelViewer creates the camera, light, turntable and labels, then hands the
 * turntable, title and options to a ModelViewer component. Its Start puts the first body on show,
 * and Update turns the stage and answers the keys. Show replaces the character and refills the
 * references that the other methods work through, so it has to come before any upgrade or pose
 * meant for the new body.
 */
#include "app/window/model_viewer.h"

#include <algorithm>
#include <array>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/platform/input.h"
#include "engine/resources/resources.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/visuals/camera.h"
#include "engine/visuals/directional_light.h"
#include "engine/visuals/mesh_renderer.h"
#include "game/bodies/gigi_body_behaviour.h"
#include "game/characters/character_controller.h"
#include "game/data/game_config.h"

namespace bumpa::window {

using namespace engine;
using Game::Scripts::Bodies::BodyBehaviour;
using Game::Scripts::Bodies::GigiBodyBehaviour;
using Game::Scripts::Models::EnemyParts;

namespace {

// Also runs during static initialisation, for the first entry of kGarmentColors, so it must not
// rely on a running engine.
Color Hex(const char* hex) {
    Color c;
    Color::FromHex(hex, c);
    return c;
}

// The enemies' garment colours, so the viewer shows what a match can show.
const std::array<Color, 8> kGarmentColors = {Hex("#FF4F8B"),
                                             Color{0, 0, 1},
                                             Color{0, 1, 1},
                                             Color{0.5f, 0.5f, 0.5f},
                                             Color{0, 1, 0},
                                             Color{1, 0, 0},
                                             Color{1, 0.921568632f, 0.0156862754f},
                                             Color{1, 0, 1}};

// Makes a rounded plate with a text child that fills it; half the height as corner radius gives
// round ends. The returned text is still empty, and the caller or the viewer fills it in.
Text* Label(const char* name, Transform* canvas, Vector2 anchor, Vector2 pos, Vector2 size, float fontSize,
            Color color, Color back) {
    auto* o = GameObject::Create(name, canvas);
    auto* rt = o->AddComponent<RectTransform>();
    rt->SetAnchors(anchor, anchor);
    rt->SetAnchoredPosition(pos);
    rt->SetSizeDelta(size);
    auto* img = o->AddComponent<Image>();
    img->SetColor(back);
    img->SetCornerRadius(size.y / 2);
    img->SetRaycastTarget(false);
    auto* to = GameObject::Create("Text", &o->transform());
    auto* t = to->AddComponent<Text>();
    t->rectTransform().SetAnchors({0, 0}, {1, 1});
    t->rectTransform().SetSizeDelta({0, 0});
    t->SetFontSize(fontSize);
    t->SetColor(color);
    t->SetFontStyle(FontStyle::Bold);
    t->SetAlignment(TextAnchor::MiddleCenter);
    t->SetRaycastTarget(false);
    return t;
}

// Each level takes a quarter off the speed, down to one half: level 0 gives 1, level 1 gives 0.75,
// and level 2 and above give 0.5.
float RunSpeedFactor(int level) {
    return std::clamp(1.0f - 0.25f * float(level), 0.5f, 1.0f);
}

class ModelViewer final : public Component {
public:
    BUMPA_COMPONENT(ModelViewer)

    ViewerOptions options;
    // BuildModelViewer sets these after adding the component and before Start needs them. Show
    // attaches the character to the turntable without a check, so it must exist by then.
    Ref<Transform> turntable;
    Ref<Text> title;

    // The order matters: Show provides the body and animator, the upgrades and the pose act on
    // them, and the title comes last so that it names the final state. A pose that cannot be
    // played is logged and the viewer carries on.
    void Start() override {
        Show(options.body);
        for (int i = 0; i < options.level; ++i) body_->Upgrade();
        if (!options.pose.empty() && !Pose(options.pose))
            Log::Error("Viewer: no animator state '" + options.pose + "'");
        UpdateTitle();
    }

    void Update() override {
        // 24 degrees a second, a full turn in 15 seconds, whatever the frame rate.
        if (Transform* t = turntable.Get()) t->Rotate({0, 24 * Runtime::Current().clock().DeltaTime(), 0});
        // The keys below all act on the body; without one, only the turntable keeps moving.
        if (!body_) return;
        if (Input::GetKeyDown(KeyCode::Space) || Input::GetKeyDown(KeyCode::Right)) StepState(1);
        if (Input::GetKeyDown(KeyCode::Left)) StepState(-1);
        if (Input::GetKeyDown(KeyCode::Up)) body_->Upgrade(), Refresh();
        if (Input::GetKeyDown(KeyCode::Down)) body_->Downgrade(), Refresh();
        // Hair and garments can be changed on this kind of body only, so H, T and B do nothing for
        // others.
        if (auto* gigi = dynamic_cast<GigiBodyBehaviour*>(body_.Get())) {
            // The test for a positive count also protects the modulo from a division by zero.
            if (Input::GetKeyDown(KeyCode::H) && gigi->GetHairSet() > 0)
                gigi->SetBodyPartAppearance(EnemyParts::Hair, hair_ = (hair_ + 1) % gigi->GetHairSet(), {});
            // The index moves on before it is used, so the first press shows entry 1 and the
            // eighth comes back to entry 0. The 8 has to match the size of kGarmentColors.
            if (Input::GetKeyDown(KeyCode::T))
                gigi->SetBodyPartAppearance(EnemyParts::Top, 0, kGarmentColors[top_ = (top_ + 1) % 8]);
            if (Input::GetKeyDown(KeyCode::B))
                gigi->SetBodyPartAppearance(EnemyParts::Bottom, 0,
                                            kGarmentColors[bottom_ = (bottom_ + 1) % 8]);
        }
        if (Input::GetKeyDown(KeyCode::S)) body_->SquishButt(2, nullptr);
        if (Input::GetKeyDown(KeyCode::K)) {
            // Read before Show, which replaces the body. The new one is then upgraded step by step
            // to the same level; the pose is not carried over.
            int level = body_->UpgradeLevel();
            Show(options.body == "Gigi" ? "Ken" : "Gigi");
            for (int i = 0; i < level; ++i) body_->Upgrade();
            Refresh();
        }
    }

private:
    void Show(const std::string& name) {
        if (character_) Destroy(&character_->gameObject());
        // The options double as the current state: the title and the K key read the body's name
        // from here.
        options.body = name;
        GameObject* t = Resources::Load(ViewerTemplate(name));
        if (!t) return;
        GameObject* o = Instantiate(*t, &*turntable);
        // Clears whatever offset and rotation the template brought, so that each body stands at
        // the turntable's centre.
        o->transform().SetLocalPosition({});
        o->transform().SetLocalRotation({});
        character_ = o->GetComponent<Game::Scripts::Characters::CharacterController>();
        body_ = o->GetComponentInChildren<BodyBehaviour>();
        animator_ = o->GetComponentInChildren<Animator>();
        if (body_) body_->Initialize(character_.Get());
        // The looks chosen for the previous body do not carry over, so the next key press starts
        // again at entry 1.
        hair_ = top_ = bottom_ = 0;
    }

    // False when there is no animator or it cannot play the state. "Running" is set to match, true
    // for "Run" alone, so the animator's parameter agrees with the state on show.
    bool Pose(const std::string& state) {
        if (!animator_ || !animator_->Play(state)) return false;
        animator_->SetBool("Running", state == "Run");
        return true;
    }

    void StepState(int delta) {
        if (!animator_) return;
        auto names = animator_->StateNames();
        if (names.empty()) return;
        auto it = std::find(names.begin(), names.end(), animator_->CurrentStateName());
        int i = it == names.end() ? 0 : int(it - names.begin());
        // The size is added first because % keeps the sign in C++: with 5 states, stepping back
        // from 0 gives (0 - 1 + 5) % 5 = 4. This holds for steps no larger than the number of
        // states.
        i = (i + delta + int(names.size())) % int(names.size());
        Pose(names[i]);
        Refresh();
    }

    void Refresh() {
        body_->UpdateRunSpeed(RunSpeedFactor(body_->UpgradeLevel()));
        UpdateTitle();
    }

    // Writes for example "Gigi   Run   LEVEL 2", with "-" for the state when there is no animator.
    // It also applies the run speed, which is how the starting level gets its speed, as Start
    // calls this directly.
    void UpdateTitle() {
        if (!body_) return;
        body_->UpdateRunSpeed(RunSpeedFactor(body_->UpgradeLevel()));
        if (Text* t = title.Get())
            t->SetText(options.body + "   " + (animator_ ? animator_->CurrentStateName() : std::string("-")) +
                       "   LEVEL " + std::to_string(body_->UpgradeLevel()));
    }

    Ref<Game::Scripts::Characters::CharacterController> character_;
    Ref<BodyBehaviour> body_;
    Ref<Animator> animator_;
    int hair_ = 0, top_ = 0, bottom_ = 0;
};

}  // namespace

// Maps a body's name to its resource path. The K key switches between these same two names, so a
// new body needs a change in both places.
std::string ViewerTemplate(const std::string& body) {
    if (body == "Gigi") return "Characters/Girl";
    if (body == "Ken") return "Characters/Ken";
    return {};
}

void BuildModelViewer(Runtime&, const ViewerOptions& options) {
    auto* camObj = GameObject::Create("Main Camera");
    camObj->SetTag("MainCamera");
    auto* cam = camObj->AddComponent<Camera>();
    cam->SetFieldOfView(38);
    cam->SetBackgroundColor(Hex("#9BDCFF"));
    camObj->transform().SetPosition({0, 2.3f, 5.2f});
    camObj->transform().LookAt({0, 1.05f, 0});

    auto* sun = GameObject::Create("Sun")->AddComponent<DirectionalLight>();
    sun->transform().SetEulerAngles({50, 200, 0});
    sun->SetAmbientColor(Hex("#9AA3C8"));
    sun->SetIntensity(0.6f);

    auto* stage = GameObject::Create("Turntable");
    // Only the starting angle; Update turns on from here.
    stage->transform().SetLocalEulerAngles({0, 35, 0});
    // The wider disc lies 0.08 lower, so it shows as a rim around the upper one. Both are children
    // of the turntable and turn with it.
    for (auto [scale, y, color] : {std::tuple{2.6f, -0.08f, "#F08A5D"}, std::tuple{2.3f, 0.0f, "#FFD166"}}) {
        auto* disc = GameObject::Create("Disc", &stage->transform());
        disc->transform().SetLocalPosition({0, y, 0});
        disc->transform().SetLocalScale({scale, 0.16f, scale});
        auto* r = disc->AddComponent<MeshRenderer>();
        r->SetPrimitive(PrimitiveType::Cylinder);
        r->SetColor(Hex(color));
    }
    auto* canvasObj = GameObject::Create("Canvas");
    canvasObj->AddComponent<Canvas>();
    canvasObj->AddComponent<CanvasScaler>();
    Transform* canvas = &canvasObj->transform();
    Text* title =
        Label("Title", canvas, {0.5f, 1}, {0, -120}, {860, 110}, 52, Color::White(), Hex("#3A2E5C"));
    Text* keys = Label("Keys", canvas, {0.5f, 0}, {0, 110}, {1000, 90}, 30, Hex("#3A2E5C"), {1, 1, 1, 0.85f});
    // Written by hand, so keep it in step with the keys in Update. Left and Right also step
    // through the poses.
    keys->SetText("SPACE pose  UP/DOWN level  H T B looks  S squish  K body");

    auto* viewer = GameObject::Create("Viewer")->AddComponent<ModelViewer>();
    viewer->options = options;
    // Start calls Upgrade once per level, so the requested number is held between 0 and the game's
    // maximum: a request of -1 becomes 0.
    viewer->options.level = std::clamp(options.level, 0, Game::Scripts::GameConfig::MaxUpgradeLevel);
    viewer->turntable = &stage->transform();
    viewer->title = title;
}

}  // namespace bumpa::window
