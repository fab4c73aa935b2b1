/*
 * Checks how JSON files become game objects. Each test writes its files into a temporary directory
 * that the fixture has made the assets directory, loads them through Resources and inspects the
 * resulting hierarchy or the logged error. The Probe component holds many kinds of field and adds
 * a line to a static list when it wakes, so a test can tell which objects woke, in what order and
 * whether their references were set by then. The assets directory and that list are shared by the
 * whole process, so SetUp clears the list and TearDown puts the directory back.
 */
#include "engine/resources/resources.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "engine/core/assets_directory.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/object_file.h"
#include "engine/runtime/engine_components.h"
#include "engine/scene/archive.h"
#include "engine/scene/scene.h"
#include "engine/visuals/camera.h"
#include "engine/visuals/directional_light.h"
#include "engine/visuals/mesh_renderer.h"
#include "engine/visuals/particle_effect.h"
#include "support/runtime_fixture.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// A nested object with a Configure of its own. A wrong key inside it is reported under the outer
// field, as "range" with "mx" in the error cases below.
struct Range {
    float min = 0, max = 1;
    void Configure(Archive& a) { a.Field("min", min).Field("max", max); }
};

class Probe final : public Component {
public:
    BUMPA_COMPONENT(Probe)
    int count = 3;
    float speed = 0;
    std::string label;
    std::vector<std::string> names;
    Color tint = Color::White();
    Range range;
    // Files write both references as paths. In a template the path starts below the root, as in
    // Lid/Hinge, and "." is the root itself; in a scene file it starts with the name of a root
    // object. For partner, the Probe on the object found there is taken.
    Ref<GameObject> target;
    Ref<Probe> partner;

    // Static, so it outlives the objects and gathers the entries of all probes in the order they
    // wake.
    static inline std::vector<std::string> awakened;
    void Configure(Archive& a) override {
        // These names are the keys a file may use under "fields"; any other key is refused. The
        // bounds are checked on loading, so a count of 2147483647 is an error and 1000 is the
        // highest allowed.
        a.Field("count", count, 0, 1000)
            .Field("speed", speed)
            .Field("label", label)
            .Field("names", names)
            .Field("tint", tint)
            .Field("range", range)
            .Field("target", target)
            .Field("partner", partner);
    }
    // What the component sees when it wakes: every field of the file is already set.
    void Awake() override {
        // An entry holds the object's name, its label and its partner's label, or "-" without a
        // partner: Crate:root:lid. Reading the partner's label shows that the other component was
        // filled in as well.
        awakened.push_back(Name() + ":" + label + ":" + (partner ? partner->label : std::string("-")));
    }
};

class ResourcesTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        dir = testing_support::MakeTempDir("bumpa-assets");
        ASSERT_FALSE(dir.empty());
        Resources::SetAssetsDirectory(dir);
        // Lets files name the type as "Probe". This runs before each test, so the registry sees
        // the same type registered repeatedly.
        ComponentRegistry::Register<Probe>();
        Probe::awakened.clear();
    }
    void TearDown() override {
        // Put back before the temporary directory is deleted, or later tests in this process would
        // look for assets in a directory that is gone.
        Resources::SetAssetsDirectory(engine::BuiltAssetsDirectory());
        RuntimeTest::TearDown();
        fs::remove_all(dir);
    }
    // Takes the same path as Load, without the extension: Props/Crate creates the Props folder and
    // writes Props/Crate.json.
    void Write(const std::string& path, const std::string& text) {
        fs::create_directories((dir / path).parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test loads it.
        std::ofstream(dir / (path + ".json")) << text;
    }
    fs::path dir;
};

// The two probes refer to each other and the root also refers to Hinge, which comes last in the
// text. No order of building could set these at once, so references have to be resolved after the
// whole tree exists.
const char* kTemplate = R"({
  // comments are allowed in data files
  "name": "Crate",
  "layer": 3,
  "tag": "Box",
  "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
  "components": [{"type": "Probe", "fields": {
      "count": 7, "speed": 1.5, "label": "root", "names": ["a", "b"], "tint": "#FF000080",
      "range": {"min": 2, "max": 5}, "target": "Lid/Hinge", "partner": "Lid"}}],
  "children": [
    {"name": "Lid", "active": false, "components": [{"type": "Probe", "enabled": false,
        "fields": {"label": "lid", "partner": "."}}],
     "children": [{"name": "Hinge"}]}
  ]
})";

TEST_F(ResourcesTest, ATemplateIsBuiltOnceKeptAsideAndCopiedLive) {
    Write("Props/Crate", kTemplate);
    GameObject* crate = Resources::Load("Props/Crate");
    ASSERT_NE(crate, nullptr) << log.Dump();
    EXPECT_EQ(Resources::Load("Props/Crate"), crate) << "loaded once";
    // The file does not mark Crate as inactive. It is inactive in the hierarchy because it is a
    // template, which keeps Awake from running and hides it from searches for active objects.
    EXPECT_FALSE(crate->ActiveInHierarchy());
    EXPECT_EQ(scene().FindFirstActive<Probe>(), nullptr) << "a template is not part of the game";
    EXPECT_TRUE(Probe::awakened.empty());

    auto* p = crate->GetComponent<Probe>();
    EXPECT_EQ(p->count, 7);
    EXPECT_EQ(p->speed, 1.5f);
    EXPECT_EQ(p->names, (std::vector<std::string>{"a", "b"}));
    // The last two digits of #FF000080 are the alpha: 0x80 is 128 of 255.
    EXPECT_FLOAT_EQ(p->tint.a, 128.0f / 255.0f);
    EXPECT_EQ(p->range.max, 5.0f);
    EXPECT_EQ(crate->Layer(), 3);
    EXPECT_EQ(crate->Tag(), "Box");
    EXPECT_EQ(crate->transform().LocalScale(), Vector3(2, 2, 2));
    EXPECT_NEAR(crate->transform().LocalEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(p->target.Get(), &crate->transform().Find("Lid/Hinge")->gameObject());
    EXPECT_EQ(p->partner->label, "lid");
    EXPECT_EQ(p->partner->partner.Get(), p) << "\".\" is the template's root";
    EXPECT_FALSE(p->partner->Enabled());

    GameObject* copy = Instantiate(*crate);
    EXPECT_TRUE(copy->ActiveInHierarchy());
    auto* cp = copy->GetComponent<Probe>();
    // The labels are the same in template and copy, so only the parent and the address below can
    // show which of the two a reference points at.
    EXPECT_EQ(cp->partner->gameObject().Parent(), copy) << "references point into the copy";
    EXPECT_EQ(cp->target.Get(), &copy->transform().Find("Lid/Hinge")->gameObject());
    // One entry only: the template did not wake, and the copy's root could read the label of its
    // Lid although that is inactive.
    EXPECT_EQ(Probe::awakened, (std::vector<std::string>{"Crate:root:lid"})) << "the inactive lid sleeps";
    EXPECT_EQ(Resources::Load<Probe>("Props/Crate"), p);
}

TEST_F(ResourcesTest, ErrorsNameTheFileTheObjectAndTheField) {
    // Each case has one mistake, and the expected text is the part of the message that locates it.
    // Lines and columns count from 1: column 30 of the first case is the second of the two commas.
    // Objects are named by their path from the root, as in L/P.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"{\"name\": \"L\",\n  \"children\": [ {\"name\": \"x\",, } ]}",
         "Levels/Bad.json: parse error at line 2, column 30: syntax error"},
        {R"({"name": "L", "children": [{"name": "P", "components": [{"type": "Probe", "fields": {"cuont": 1}}]}]})",
         "Bad.json: object 'L/P' component Probe: unknown field 'cuont'"},
        {R"({"name": "L", "components": [{"type": "Probe", "fields": {"count": "many"}}]})",
         "Bad.json: object 'L' component Probe field 'count': expected a whole number"},
        {R"({"name": "L", "components": [{"type": "Probe", "fields": {"range": {"min": 1, "mx": 2}}}]})",
         "Bad.json: object 'L' component Probe field 'range': unknown field 'mx'"},
        {R"({"name": "L", "components": [{"type": "Probe", "fields": {"target": "Nowhere"}}]})",
         "field 'target': no object at the path 'Nowhere' in this file"},
        {R"({"name": "L", "components": [{"type": "Prob"}]})",
         "Bad.json: object 'L' component Prob: unknown component type 'Prob'"},
        {R"({"name": "L", "colour": "#FFFFFF"})", "Bad.json: object 'L': unknown field 'colour'"},
        {R"({"name": "L", "transform": {"position": [1, 2]}})",
         "Bad.json: object 'L' transform field 'position': expected 3 numbers"},
        {R"({"name": "L", "active": 1})", "Bad.json: object 'L' field 'active': expected true or false"},
        // A count the game would loop over for seconds at every level start.
        {R"({"name": "L", "components": [{"type": "Probe", "fields": {"count": 2147483647}}]})",
         "Bad.json: object 'L' component Probe field 'count': 2147483647 is out of range 0 to 1000"},
    };
    for (auto& c : cases) {
        // All cases use one path, which works because a failed load is not remembered; otherwise
        // the second text would never be read.
        Write("Levels/Bad", c.text);
        // Cleared so that a message from the case before cannot satisfy this one.
        log.Clear();
        EXPECT_EQ(Resources::Load("Levels/Bad"), nullptr) << c.text;
        EXPECT_TRUE(log.Contains(LogType::Error, c.expected)) << c.expected << "\n" << log.Dump();
    }
    Step();  // the half-built objects go at the end of the frame
    EXPECT_EQ(scene().Roots().size(), 1u) << "only the holder of templates";
}

// Building, waking and destroying a hierarchy recurse per level: a file nested without end must be
// refused with its name rather than overflow the stack.
TEST_F(ResourcesTest, FilesNestedTooDeeplyAreRefusedNamingTheFileAndTheLimit) {
    // Wraps an empty object in depth others, so the result is one object deeper than the argument:
    // nested(2) holds three objects.
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += R"({"name": "N", "children": [)";
        text += "{}";
        for (int i = 0; i < depth; ++i) text += "]}";
        return text;
    };
    // Two limits are tested. Each object adds two levels of JSON, itself and its children array,
    // so 30000 runs into the limit of 256 levels. nested(64) has only 129 levels, passes that
    // limit and is stopped by the object limit at its 65th object.
    struct Case {
        int depth;
        std::string expected;
    } cases[] = {
        {30000, "Levels/Deep.json: nested deeper than 256 levels"},
        {ObjectFile::kMaxObjectDepth, "Levels/Deep.json: objects nested more than 64 deep (under 'N')"},
    };
    for (const auto& c : cases) {
        Write("Levels/Deep", nested(c.depth));
        log.Clear();
        EXPECT_EQ(Resources::Load("Levels/Deep"), nullptr) << c.depth;
        EXPECT_TRUE(log.Contains(LogType::Error, c.expected)) << log.Dump().substr(0, 400);
    }
    // This makes exactly 64 objects, the deepest file that still loads, so the limit is fixed from
    // both sides.
    Write("Levels/Fine", nested(ObjectFile::kMaxObjectDepth - 1));
    EXPECT_NE(Resources::Load("Levels/Fine"), nullptr) << log.Dump().substr(0, 400);
    Step();
}

TEST_F(ResourcesTest, AMissingOrUnsafePathIsAnErrorNamingIt) {
    EXPECT_EQ(Resources::Load("Levels/Level_Nowhere"), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "no resource at the path 'Levels/Level_Nowhere'")) << log.Dump();
    Write("Secret", R"({"name": "S"})");
    // The first two paths end one level above the assets directory, the third is absolute and the
    // last is empty. They are refused with a different message from the well-formed path above
    // that has no file.
    for (const char* path : {"../Secret", "Levels/../../Secret", "/etc/passwd", ""}) {
        log.Clear();
        EXPECT_EQ(Resources::Load(path), nullptr) << path;
        EXPECT_TRUE(log.Contains(LogType::Error, "is not a resource path")) << path;
    }
    Write("Plain", R"({"name": "P"})");
    // The file loads, but the typed Load needs the component on the root object and returns null
    // with an error when it is not there.
    EXPECT_EQ(Resources::Load<Probe>("Plain"), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "Plain.json: the root object has no Probe"));
}

TEST_F(ResourcesTest, TheRenderComponentsAreBuiltFromTheirFieldsInAFile) {
    // Without this, MeshRenderer and the others would be unknown component types to the loader.
    RegisterEngineComponents();
    Write("Props/Lamp", R"({"name": "Lamp", "components": [
        {"type": "MeshRenderer", "fields": {"primitive": "Cylinder", "color": "#FF8000"}},
        {"type": "ShadowCaster", "fields": {"radius": 0.4}},
        {"type": "ParticleEffect", "fields": {"burstCount": 5, "startColors": ["#FF0000", "#00FF00"]}}],
      "children": [
        {"name": "Eye", "tag": "MainCamera", "components": [
          {"type": "Camera", "fields": {"fieldOfView": 50, "backgroundColor": "#8FD3FF"}}]},
        {"name": "Sun", "components": [
          {"type": "DirectionalLight", "fields": {"color": "#FFFFFF", "intensity": 0.5, "ambientColor": "#404040"}}]},
        {"name": "Base", "components": [{"type": "MeshRenderer", "fields": {"primitive": 4}}]}]})");
    GameObject* lamp = Resources::Load("Props/Lamp");
    ASSERT_NE(lamp, nullptr) << log.Dump();
    auto* body = lamp->GetComponent<MeshRenderer>();
    EXPECT_EQ(body->Primitive(), PrimitiveType::Cylinder);
    EXPECT_FLOAT_EQ(body->GetColor().g, 128.0f / 255.0f);
    // The file gives this primitive as a number. 4 has to remain Disc for files written that way.
    EXPECT_EQ(lamp->transform().Find("Base")->GetComponent<MeshRenderer>()->Primitive(), PrimitiveType::Disc);
    EXPECT_FLOAT_EQ(lamp->GetComponent<ShadowCaster>()->Radius(), 0.4f);
    EXPECT_EQ(lamp->GetComponent<ParticleEffect>()->startColors.size(), 2u);
    auto* camera = lamp->transform().Find("Eye")->GetComponent<Camera>();
    EXPECT_FLOAT_EQ(camera->FieldOfView(), 50);
    // Each pair of hex digits is one channel divided by 255: 8F is 143, so red is about 0.56.
    EXPECT_FLOAT_EQ(camera->BackgroundColor().r, 0x8F / 255.0f);
    auto* sun = lamp->transform().Find("Sun")->GetComponent<DirectionalLight>();
    EXPECT_FLOAT_EQ(sun->Intensity(), 0.5f);
    EXPECT_FLOAT_EQ(sun->AmbientColor().b, 0x40 / 255.0f);

    // A primitive outside the table would be drawn from past its end.
    for (const char* bad : {"\"Cone\"", "9", "-1", "1.5"}) {
        // The entry is pasted in as raw JSON, which is why "Cone" carries its own quotes. The four
        // are an unknown name, a number too high, a negative one and one that is not whole.
        Write(
            "Props/Bad",
            std::string(R"({"name": "B", "components": [{"type": "MeshRenderer", "fields": {"primitive": )") +
                bad + "}}]}");
        log.Clear();
        EXPECT_EQ(Resources::Load("Props/Bad"), nullptr) << bad;
        EXPECT_TRUE(log.Contains(LogType::Error, "component MeshRenderer field 'primitive'"))
            << bad << log.Dump();
    }
}

TEST_F(ResourcesTest, ASceneFileBuildsLiveRootsThatWakeOnlyWhenAllIsSet) {
    // A comes first but its partner is inside B, so A may wake only after both roots are built and
    // linked. Woken earlier, it would record "-" instead of "in".
    Write("Scenes/Test", R"({"name": "Test", "objects": [
        {"name": "A", "components": [{"type": "Probe", "fields": {"label": "a", "partner": "B/Inner"}}]},
        {"name": "B", "children": [{"name": "Inner", "components": [{"type": "Probe", "fields": {"label": "in"}}]}]}
    ]})");
    Resources::RegisterSceneFile(scene(), "Test", "Scenes/Test");
    ASSERT_TRUE(scene().LoadScene("Test"));
    ASSERT_NE(scene().FindRoot("A"), nullptr);
    EXPECT_EQ(Probe::awakened, (std::vector<std::string>{"A:a:in", "Inner:in:-"}));

    // C is valid and stands before the faulty D, so it can already exist when the error is found.
    // It has to go as well, and the caller's list stays empty instead of keeping pointers to
    // objects due for destruction.
    Write("Scenes/Broken",
          R"({"objects": [{"name": "C"}, {"name": "D", "components": [{"type": "Nope"}]}]})");
    std::vector<GameObject*> roots;
    EXPECT_FALSE(Resources::LoadSceneFile("Scenes/Broken", &roots));
    EXPECT_TRUE(roots.empty());
    // Destruction waits for the end of the frame, so C can only be checked after a step.
    Step();
    EXPECT_EQ(scene().FindRoot("C"), nullptr) << "nothing of a broken scene file stays";
}

}  // namespace
