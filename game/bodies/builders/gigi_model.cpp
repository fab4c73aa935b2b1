// The girl: a big round head, a small body, short limbs, a bottom that grows with the level.
#include "game/bodies/builders/body_models.h"
#include "game/bodies/builders/body_shape_builder.h"
#include "game/bodies/builders/model_parts.h"

namespace Game::Scripts::Bodies {

using engine::HumanBodyBones;
using engine::Skeleton;
using engine::SkinnedMesh;
using engine::Vector3;
using H = engine::HumanBodyBones;

namespace {

// The bottom grows backwards and outwards about a point near the front of each cheek.
constexpr float kButtGrowth = 2.35f;
Vector3 CheekAnchor(const BodyShapeBuilder& b, const char* hip) {
    return b.Joint(hip) + Vector3{0, 0.03f, 0.08f};
}

// Solids come first and shapes after them, as AddShape requires. Shape indexes follow the order of
// the AddShape calls, so a new shape put before "Butt" would move it off index 13.
SkinnedMesh Body(Skeleton& s) {
    BodyShapeBuilder b(s);
    Vector3 head = HeadCenter(b);
    auto headR = b.Ellipsoid(head, {0.33f, 0.31f, 0.31f}, 12, 18);
    // The ear centres lie just inside the head's 0.33 half-width: an ear spans 0.27 to 0.36
    // sideways, so its root is buried and 0.03 shows.
    auto earL = b.Ellipsoid(head + Vector3{-0.315f, -0.02f, 0}, {0.045f, 0.07f, 0.05f}, 6, 8);
    auto earR = b.Ellipsoid(head + Vector3{0.315f, -0.02f, 0}, {0.045f, 0.07f, 0.05f}, 6, 8);
    for (auto r : {headR, earL, earR}) b.Bind(r, b.Bone(H::Head));
    // Both ends are sunk into their neighbours. The head's lowest point is 0.04 below the head
    // joint (0.27 - 0.31), and the tube runs to 0.06 above that joint, which leaves no gap under
    // the chin.
    auto neck = b.Tube(b.Joint(H::Neck) - Vector3{0, 0.04f, 0}, b.Joint(H::Head) + Vector3{0, 0.06f, 0},
                       0.065f, 0.065f, 10);
    // The head has no next joint to aim at, so its segment is a short stub upwards; it lets the
    // top of the neck follow the head.
    b.Bind(neck,
           {b.Segment(H::Neck, H::Head), b.Segment(H::Head, {0, 1, 0}, 0.1f), b.Segment(H::Chest, H::Neck)});
    // The height is a fixed model-space number, not taken from a joint: the torso spans 0.91 to
    // 1.37 whatever the rig's proportions are.
    auto torso = b.Ellipsoid({0, 1.14f, 0}, {0.19f, 0.23f, 0.15f});
    b.Bind(torso,
           {b.Segment(H::Spine, H::Chest), b.Segment(H::Chest, H::Neck), b.Segment(H::Hips, H::Spine)});
    // The thigh segments let the lower sides of the pelvis follow the legs when they swing.
    auto pelvis = b.Ellipsoid(b.Joint(H::Hips) - Vector3{0, 0.02f, 0}, {0.2f, 0.13f, 0.15f});
    b.Bind(pelvis, {b.Segment(H::Hips, H::Spine), b.Segment(H::LeftUpperLeg, H::LeftLowerLeg),
                    b.Segment(H::RightUpperLeg, H::RightLowerLeg)});
    // AddArms and AddLegs bind their own solids; the returned ranges are kept for the shapes
    // below.
    Limbs arms = AddArms(b, 0.06f, 0.052f, 0.043f);
    Limbs legs = AddLegs(b, 0.095f, 0.07f, 0.05f);
    // The cheeks sit on two bones looked up by name, not through the human bone list. Bound wholly
    // to them, a cheek moves as one piece with its bone and does not drag the pelvis along.
    auto cheekL = b.Ellipsoid(b.Joint("LeftHip"), {0.12f, 0.12f, 0.12f});
    auto cheekR = b.Ellipsoid(b.Joint("RightHip"), {0.12f, 0.12f, 0.12f});
    b.Bind(cheekL, b.Bone("LeftHip"));
    b.Bind(cheekR, b.Bone("RightHip"));

    // Shapes 0..12 reshape single parts; 13 is the bottom the upgrade level drives.
    auto grow = [&](const char* name, std::initializer_list<BodyShapeBuilder::Range> parts, Vector3 about,
                    float k) {
        // The parts of one shape share a single centre, so they spread apart as they grow and keep
        // their arrangement.
        int shape = b.AddShape(name);
        for (auto r : parts) b.ScaleAbout(shape, r, about, k);
    };
    grow("Head", {headR, earL, earR}, head, 1.12f);
    // Scaled about the head's centre, the ears also move outwards: the centre offset 0.315 becomes
    // 0.34.
    grow("Ears", {earL, earR}, head, 1.08f);
    grow("Neck", {neck}, b.Joint(H::Neck), 1.15f);
    grow("Torso", {torso}, {0, 1.14f, 0}, 1.1f);
    grow("Pelvis", {pelvis}, b.Joint(H::Hips), 1.1f);
    // The elbow is the common end of both halves, so scaling about it keeps them joined there.
    grow("LeftArm", {arms.leftUpper, arms.leftLower}, b.Joint(H::LeftLowerArm), 1.1f);
    grow("RightArm", {arms.rightUpper, arms.rightLower}, b.Joint(H::RightLowerArm), 1.1f);
    grow("LeftHand", {arms.leftEnd}, b.Joint(H::LeftHand), 1.2f);
    grow("RightHand", {arms.rightEnd}, b.Joint(H::RightHand), 1.2f);
    grow("LeftThigh", {legs.leftUpper}, b.Joint(H::LeftUpperLeg), 1.12f);
    grow("RightThigh", {legs.rightUpper}, b.Joint(H::RightUpperLeg), 1.12f);
    grow("LeftCalf", {legs.leftLower}, b.Joint(H::LeftLowerLeg), 1.12f);
    grow("RightCalf", {legs.rightLower}, b.Joint(H::RightLowerLeg), 1.12f);
    // One index drives both cheeks, while each keeps its own anchor. The radius 0.12 becomes 0.282
    // at weight 100, and about 0.16 at weight 25 (a factor of 1 + 0.25 * 1.35).
    int butt = b.AddShape("Butt");
    b.ScaleAbout(butt, cheekL, CheekAnchor(b, "LeftHip"), kButtGrowth);
    b.ScaleAbout(butt, cheekR, CheekAnchor(b, "RightHip"), kButtGrowth);
    return b.Finish();
}

// Shorts over the pelvis, the bottom and the tops of the thighs; shape 4 follows the body's bottom.
SkinnedMesh Cloth(Skeleton& s) {
    BodyShapeBuilder b(s);
    Vector3 hips = b.Joint(H::Hips);
    // Same centre and same segments as the body's pelvis, with radii 0.015 larger, so the cloth
    // bends with the skin and stays outside it.
    auto pelvis = b.Ellipsoid(hips - Vector3{0, 0.02f, 0}, {0.215f, 0.145f, 0.165f});
    b.Bind(pelvis, {b.Segment(H::Hips, H::Spine), b.Segment(H::LeftUpperLeg, H::LeftLowerLeg),
                    b.Segment(H::RightUpperLeg, H::RightLowerLeg)});
    // The legs of the shorts hang straight down for 0.2 instead of following the line to the knee.
    auto legL =
        b.Tube(b.Joint(H::LeftUpperLeg), b.Joint(H::LeftUpperLeg) + Vector3{0, -0.2f, 0}, 0.107f, 0.1f);
    auto legR =
        b.Tube(b.Joint(H::RightUpperLeg), b.Joint(H::RightUpperLeg) + Vector3{0, -0.2f, 0}, 0.107f, 0.1f);
    b.Bind(legL, {b.Segment(H::LeftUpperLeg, H::LeftLowerLeg), b.Segment(H::Hips, H::Spine)});
    b.Bind(legR, {b.Segment(H::RightUpperLeg, H::RightLowerLeg), b.Segment(H::Hips, H::Spine)});
    auto cheekL = b.Ellipsoid(b.Joint("LeftHip"), {0.13f, 0.13f, 0.13f});
    auto cheekR = b.Ellipsoid(b.Joint("RightHip"), {0.13f, 0.13f, 0.13f});
    b.Bind(cheekL, b.Bone("LeftHip"));
    b.Bind(cheekR, b.Bone("RightHip"));
    // The order of these calls gives the indexes: Waist 0, LeftLeg 1, RightLeg 2, Belly 3, Butt 4.
    b.ScaleAbout(b.AddShape("Waist"), pelvis, hips, 1.08f);
    b.ScaleAbout(b.AddShape("LeftLeg"), legL, b.Joint(H::LeftUpperLeg), 1.1f);
    b.ScaleAbout(b.AddShape("RightLeg"), legR, b.Joint(H::RightUpperLeg), 1.1f);
    b.Move(b.AddShape("Belly"), pelvis, {0, 0, 0.03f});
    int butt = b.AddShape("Butt");
    // The same anchor and factor as in Body keep the shorts outside at any weight from 0 up: 0.13
    // against 0.12 at rest, 0.3055 against 0.282 at weight 100.
    b.ScaleAbout(butt, cheekL, CheekAnchor(b, "LeftHip"), kButtGrowth);
    b.ScaleAbout(butt, cheekR, CheekAnchor(b, "RightHip"), kButtGrowth);
    return b.Finish();
}

SkinnedMesh Top(Skeleton& s) {
    BodyShapeBuilder b(s);
    auto body = b.Ellipsoid({0, 1.21f, 0.005f}, {0.215f, 0.235f, 0.17f}, 10, 18);
    // The same three segments as the body's torso, so the top and the skin under it bend alike.
    b.Bind(body, {b.Segment(H::Spine, H::Chest), b.Segment(H::Chest, H::Neck), b.Segment(H::Hips, H::Spine)});
    AddSleeves(b, 0.078f, 0.11f);
    return b.Finish();
}

// The face is one dark mesh (eyes, mouth); the shine and the blush are their own meshes for their colours.
// Its one shape is the smile of a win: eyes closed in happy arcs and a wide grin, the corners up.
SkinnedMesh Face(Skeleton& s) {
    BodyShapeBuilder b(s);
    Vector3 head = HeadCenter(b);
    // Each eye is kept with its centre, because the smile bends it about that point.
    std::vector<std::pair<BodyShapeBuilder::Range, Vector3>> eyes;
    for (float x : {-0.115f, 0.115f}) {
        // The eye is mostly inside the head: the head's surface is near z 0.29 here and the eye's
        // front reaches 0.32.
        Vector3 at = head + Vector3{x, 0.0f, 0.285f};
        eyes.push_back({b.Ellipsoid(at, {0.05f, 0.07f, 0.035f}, 8, 10), at});
    }
    Vector3 mouthAt = head + Vector3{0, -0.13f, 0.29f};
    BodyShapeBuilder::Range mouth = b.Ellipsoid(mouthAt, {0.05f, 0.022f, 0.02f}, 6, 10);
    b.Bind(b.All(), b.Bone(H::Head));
    int smile = b.AddShape("Smile");
    for (auto [eye, at] : eyes)
        b.Warp(smile, eye, [at](Vector3 v) {
            Vector3 d = v - at;
            float across = d.x / 0.05f;
            // Squashes the eye to 30% of its height and bends it into an arc. A vertex at the
            // middle (d.x = 0) is lifted by 0.012, one at the corner (across = 1) drops to 0.012 -
            // 0.03 = -0.018.
            return at + Vector3{d.x * 1.1f, d.y * 0.3f + 0.012f - 0.03f * across * across, d.z};
        });
    b.Warp(smile, mouth, [mouthAt](Vector3 v) {
        Vector3 d = v - mouthAt;
        float across = d.x / 0.05f;
        // The opposite bend to the eyes: the middle sinks by 0.01 and the corners rise by 0.02,
        // while the half-width grows from 0.05 to 0.08.
        return mouthAt + Vector3{d.x * 1.6f, d.y * 1.8f - 0.01f + 0.03f * across * across, d.z};
    });
    return b.Finish();
}

SkinnedMesh EyeShine(Skeleton& s) {
    BodyShapeBuilder b(s);
    Vector3 head = HeadCenter(b);
    // Both glints are shifted 0.015 to the same side of their eyes (at -0.115 and 0.115), as if
    // lit from one side; the pair is not meant to be symmetric.
    for (float x : {-0.13f, 0.1f})
        b.Ellipsoid(head + Vector3{x, 0.025f, 0.318f}, {0.017f, 0.021f, 0.01f}, 4, 6);
    b.Bind(b.All(), b.Bone(H::Head));
    return b.Finish();
}

SkinnedMesh Cheeks(Skeleton& s) {
    BodyShapeBuilder b(s);
    Vector3 head = HeadCenter(b);
    // These are the cheeks of the face: flat ellipsoids half sunk in the head, so a thin patch
    // shows.
    for (float x : {-0.19f, 0.19f})
        b.Ellipsoid(head + Vector3{x, -0.07f, 0.24f}, {0.055f, 0.035f, 0.03f}, 6, 8);
    b.Bind(b.All(), b.Bone(H::Head));
    return b.Finish();
}

SkinnedMesh Shoes(Skeleton& s) {
    BodyShapeBuilder b(s);
    AddShoes(b, {0.072f, 0.065f, 0.125f});
    return b.Finish();
}

}  // namespace

// The builders are local to this file's unnamed namespace, so the names registered here are what
// tells them from Ken's functions of the same names.
void RegisterGigiModel() {
    using engine::SkinnedMeshLibrary;
    SkinnedMeshLibrary::Register("Gigi/Body", Body);
    SkinnedMeshLibrary::Register("Gigi/Cloth", Cloth);
    SkinnedMeshLibrary::Register("Gigi/Top", Top);
    SkinnedMeshLibrary::Register("Gigi/Face", Face);
    SkinnedMeshLibrary::Register("Gigi/EyeShine", EyeShine);
    SkinnedMeshLibrary::Register("Gigi/Cheeks", Cheeks);
    SkinnedMeshLibrary::Register("Gigi/Shoes", Shoes);
    // The number in the name is the HairStyle value: "Gigi/Hair0" is Bob, "Gigi/Hair3" is Long.
    // The loop stops before Short. `i` is captured by value so that each builder keeps its own
    // style.
    for (int i = 0; i < kHairStyleCount; ++i)
        SkinnedMeshLibrary::Register("Gigi/Hair" + std::to_string(i),
                                     [i](Skeleton& s) { return Hair(s, HairStyle(i)); });
}

}  // namespace Game::Scripts::Bodies
