/*
 * Builds the demo world in one pass and hands back pointers to the few interface parts that a
 * caller may want to change. The helpers each create a game object, add its components and return
 * the part worth adjusting further, so BuildDemoScene reads as a list of placed things. After that
 * the scene runs by itself: DemoBob moves each character from the runtime's clock, and a tap on
 * the button reaches DemoTaps, which updates the label and plays the confetti. The returned
 * pointers do not own anything; they point at components that belong to the scene's objects.
 */
#include "app/window/demo_scene.h"

#include <cmath>
#include <string>

#include "engine/runtime/runtime.h"
#include "engine/scene/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/visuals/camera.h"
#include "engine/visuals/directional_light.h"
#include "engine/visuals/mesh_renderer.h"
#include "engine/visuals/particle_effect.h"

namespace bumpa::window {

using namespace engine;

namespace {

// Lets a colour literal stand inside an argument list. The parse result is dropped, so pass only
// well-formed strings.
Color Hex(const char* hex) {
    Color c;
    Color::FromHex(hex, c);
    return c;
}

// Position and scale are local to `parent`; with a null parent, as for the platform and the food,
// the object stands at the top of the scene. The renderer is returned so that a caller can still
// change its look.
MeshRenderer* Shape(const char* name, PrimitiveType type, Transform* parent, Vector3 pos, Vector3 scale,
                    Color c) {
    auto* o = GameObject::Create(name, parent);
    o->transform().SetLocalPosition(pos);
    o->transform().SetLocalScale(scale);
    auto* r = o->AddComponent<MeshRenderer>();
    r->SetPrimitive(type);
    r->SetColor(c);
    return r;
}

/// Idle sway of the demo characters, so the window shows that frames step.
class DemoBob final : public Component {
public:
    BUMPA_COMPONENT(DemoBob)
    float phase = 0;
    void Update() override {
        // The pose is worked out from the absolute time instead of being added up frame by frame,
        // so it cannot drift and does not depend on the frame rate.
        double t = Runtime::Current().clock().Time();
        transform().SetLocalEulerAngles({0, float(std::sin(t * 1.3 + phase) * 25.0), 0});
        Vector3 p = transform().LocalPosition();
        // Cutting off the negative half of the sine gives a hop and then a rest: the height rises
        // to 0.25 and falls back in about 1.05 s, then stays at 0 for as long. Since y is
        // overwritten each frame, a height given to the root does not last; x and z are kept.
        p.y = float(std::max(0.0, std::sin(t * 3.0 + phase)) * 0.25);
        transform().SetLocalPosition(p);
    }
};

/// Counts taps on the demo button and celebrates each with confetti.
class DemoTaps final : public Component {
public:
    BUMPA_COMPONENT(DemoTaps)
    Ref<Text> label;
    Ref<ParticleEffect> confetti;
    int taps = 0;
    // The count goes up even when the label or the confetti is missing. The first tap turns "TAP
    // ME" into "TAPS: 1".
    void OnTap() {
        ++taps;
        if (label) label->SetText("TAPS: " + std::to_string(taps));
        if (confetti) confetti->Play();
    }
};

// The parts are children of the root, so moving or turning the root in DemoBob carries the whole
// figure. The eyes sit at negative z and the hair is shifted slightly to positive z, which makes
// the unturned figure face the camera at z = -10.5.
GameObject* Character(const char* name, Vector3 pos, Color body, float phase) {
    auto* root = GameObject::Create(name);
    root->transform().SetPosition(pos);
    auto* shadow = root->AddComponent<ShadowCaster>();
    shadow->SetRadius(0.75f);
    auto* bob = root->AddComponent<DemoBob>();
    // Different phases keep the characters from swaying and hopping in unison.
    bob->phase = phase;
    Transform* t = &root->transform();
    Shape("Body", PrimitiveType::Capsule, t, {0, 0.75f, 0}, {0.9f, 0.75f, 0.9f}, body);
    Shape("Head", PrimitiveType::Sphere, t, {0, 1.85f, 0}, {0.72f, 0.72f, 0.72f}, Hex("#FFE0C2"));
    Shape("Hair", PrimitiveType::Sphere, t, {0, 2.0f, 0.08f}, {0.76f, 0.5f, 0.76f}, body);
    Shape("EyeL", PrimitiveType::Sphere, t, {-0.14f, 1.9f, -0.33f}, {0.1f, 0.14f, 0.06f}, Hex("#2B2140"));
    Shape("EyeR", PrimitiveType::Sphere, t, {0.14f, 1.9f, -0.33f}, {0.1f, 0.14f, 0.06f}, Hex("#2B2140"));
    return root;
}

// Both anchors are the same point, so `size` is the element's own size whatever the parent
// measures, and `pos` is its offset from that point: {0.5, 1} hangs it from the middle of the top
// edge, {0.5, 0} from the middle of the bottom edge.
RectTransform* Element(const char* name, Transform* parent, Vector2 anchor, Vector2 pos, Vector2 size) {
    auto* o = GameObject::Create(name, parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->SetAnchors(anchor, anchor);
    rt->SetAnchoredPosition(pos);
    rt->SetSizeDelta(size);
    return rt;
}

// The anchors span the parent and the size delta is zero, so the text fills its parent and is
// centred in it. It is no raycast target, so a label lying over a button does not take the
// button's taps.
Text* Label(const char* name, Transform* parent, const std::string& s, float size, Color c, bool bold) {
    auto* o = GameObject::Create(name, parent);
    auto* t = o->AddComponent<Text>();
    t->rectTransform().SetAnchors({0, 0}, {1, 1});
    t->rectTransform().SetSizeDelta({0, 0});
    t->SetText(s);
    t->SetFontSize(size);
    t->SetColor(c);
    t->SetFontStyle(bold ? FontStyle::Bold : FontStyle::Normal);
    t->SetAlignment(TextAnchor::MiddleCenter);
    t->SetRaycastTarget(false);
    return t;
}

}  // namespace

DemoScene BuildDemoScene(Runtime&) {
    DemoScene demo;
    auto* camObj = GameObject::Create("Main Camera");
    camObj->SetTag("MainCamera");
    auto* cam = camObj->AddComponent<Camera>();
    cam->SetFieldOfView(60);
    cam->SetBackgroundColor(Hex("#8FD3FF"));
    camObj->transform().SetPosition({0, 10.5f, -10.5f});
    camObj->transform().LookAt({0, 0, 1.2f});

    auto* sun = GameObject::Create("Sun")->AddComponent<DirectionalLight>();
    sun->transform().SetEulerAngles({55, -35, 0});
    sun->SetAmbientColor(Hex("#8A93B8"));
    sun->SetIntensity(0.55f);

    // With a box of one unit a side, the top lies at -0.3 + 0.6 / 2 = 0, the height at which the
    // characters are placed. The rim below is 0.4 wider and longer, so it shows as a border of 0.2
    // all round.
    Shape("Platform", PrimitiveType::Box, nullptr, {0, -0.3f, 1}, {8, 0.6f, 12}, Hex("#FFD166"));
    Shape("PlatformRim", PrimitiveType::Box, nullptr, {0, -0.75f, 1}, {8.4f, 0.5f, 12.4f}, Hex("#F08A5D"));
    Shape("Pillar", PrimitiveType::Cylinder, nullptr, {0, -6, 1}, {6, 5, 6}, Hex("#E76F51"));

    Character("Player", {0, 0, -1}, Hex("#FF4F8B"), 0);
    Character("Enemy1", {-2.3f, 0, 2.5f}, Hex("#2EC4B6"), 1.3f);
    Character("Enemy2", {2.4f, 0, 3.2f}, Hex("#7B61FF"), 2.1f);
    Character("Enemy3", {1.2f, 0, 5.5f}, Hex("#FF8A3D"), 0.7f);
    const Vector3 food[] = {
        {-1.5f, 0.3f, 0.3f}, {1.6f, 0.3f, 0.8f}, {-0.6f, 0.3f, 4.2f}, {-2.8f, 0.3f, 5.6f}};
    // Even entries become red boxes and odd ones green spheres, two of each. The bound 4 has to
    // match the length of `food`.
    for (int i = 0; i < 4; ++i)
        Shape("Food", i % 2 ? PrimitiveType::Sphere : PrimitiveType::Box, nullptr, food[i],
              {0.45f, 0.45f, 0.45f}, Hex(i % 2 ? "#06D6A0" : "#EF476F"));
    // The ring lies around the player's spot at (0, -1), raised by 0.02 so that it does not share
    // a plane with the platform's top and flicker. Shape gives it a solid white first; the next
    // call makes it translucent.
    auto* ring = Shape("Ring", PrimitiveType::Disc, nullptr, {0, 0.02f, -1}, {2.2f, 1, 2.2f}, Hex("#FFFFFF"));
    ring->SetColor({1, 1, 1, 0.45f});

    auto* confettiObj = GameObject::Create("Confetti");
    confettiObj->transform().SetPosition({0, 0.5f, 2});
    auto* confetti = confettiObj->AddComponent<ParticleEffect>();
    confetti->burstCount = 80;
    confetti->startSpeed = 7;
    confetti->startLifetime = 1.6f;
    confetti->gravityModifier = 0.6f;
    confetti->startSize = 0.22f;
    confetti->coneAngle = 35;
    confetti->startColors = {Hex("#FF4F8B"), Hex("#FFD166"), Hex("#06D6A0"), Hex("#7B61FF"), Hex("#FFFFFF")};
    // An alpha of zero at the end lets the pieces fade out instead of vanishing at once.
    confetti->endColor = {1, 1, 1, 0};

    // The interface, laid out for 1080×1920 and scaled to the window.
    auto* canvasObj = GameObject::Create("Canvas");
    canvasObj->AddComponent<Canvas>();
    canvasObj->AddComponent<CanvasScaler>();
    Transform* canvas = &canvasObj->transform();
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();

    RectTransform* pill = Element("LevelPill", canvas, {0.5f, 1}, {0, -130}, {440, 120});
    auto* pillImg = pill->gameObject().AddComponent<Image>();
    pillImg->SetColor(Hex("#3A2E5C"));
    // Half of the height of 120, which rounds the ends fully; the button does the same with 90 for
    // 180.
    pillImg->SetCornerRadius(60);
    pillImg->SetRaycastTarget(false);
    demo.levelText = Label("LevelText", &pill->transform(), "LEVEL 1", 64, Color::White(), true);

    RectTransform* hint = Element("Hint", canvas, {0.5f, 0}, {0, 520}, {900, 150});
    auto* hintImg = hint->gameObject().AddComponent<Image>();
    hintImg->SetColor({1, 1, 1, 0.85f});
    hintImg->SetCornerRadius(36);
    hintImg->SetRaycastTarget(false);
    demo.hintText =
        Label("HintText", &hint->transform(),
              "<b>Drag</b> to run, <color=#FF4F8B><b>lift</b></color> to jump!", 54, Hex("#3A2E5C"), false);

    RectTransform* btn = Element("TapButton", canvas, {0.5f, 0}, {0, 260}, {600, 180});
    auto* btnImg = btn->gameObject().AddComponent<Image>();
    btnImg->SetColor(Hex("#3DDC84"));
    // Unlike the pill and the hint, this image is not taken out of raycasts: it is the surface
    // that receives the button's taps.
    btnImg->SetCornerRadius(90);
    demo.button = btn->gameObject().AddComponent<Button>();
    demo.buttonLabel = Label("ButtonLabel", &btn->transform(), "TAP ME", 76, Color::White(), true);

    // The counter sits on the button's own object, so it lives as long as the button that calls
    // it.
    auto* taps = btn->gameObject().AddComponent<DemoTaps>();
    taps->label = demo.buttonLabel;
    taps->confetti = confetti;
    demo.button->onClick.Add(taps, &DemoTaps::OnTap);
    return demo;
}

}  // namespace bumpa::window
