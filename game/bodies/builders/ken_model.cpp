// The plain body: a sturdy boy in a T-shirt and long trousers, with no shapes to drive.
#include "game/bodies/builders/body_models.h"
#include "game/bodies/builders/body_shape_builder.h"
#include "game/bodies/builders/model_parts.h"

namespace Game::Scripts::Bodies {

using engine::Skeleton;
using engine::SkinnedMesh;
using engine::Vector3;
using H = engine::HumanBodyBones;

namespace {

// Just head, neck and arms: the trunk and legs have no skin of their own, and Shirt and Pants
// supply those surfaces.
SkinnedMesh Body(Skeleton& s) {
    BodyShapeBuilder b(s);
    Vector3 head = HeadCenter(b);
    auto h = b.Ellipsoid(head, {0.32f, 0.3f, 0.3f}, 12, 18);
    // The ears are set for this narrower head (0.32): they span 0.26 to 0.35, so 0.03 shows.
    auto earL = b.Ellipsoid(head + Vector3{-0.305f, -0.02f, 0}, {0.045f, 0.07f, 0.05f}, 6, 8);
    auto earR = b.Ellipsoid(head + Vector3{0.305f, -0.02f, 0}, {0.045f, 0.07f, 0.05f}, 6, 8);
    for (auto r : {h, earL, earR}) b.Bind(r, b.Bone(H::Head));
    auto neck = b.Tube(b.Joint(H::Neck) - Vector3{0, 0.04f, 0}, b.Joint(H::Head) + Vector3{0, 0.06f, 0},
                       0.075f, 0.075f, 10);
    // With no head segment here, the top of the neck follows the neck bone.
    b.Bind(neck, {b.Segment(H::Neck, H::Head), b.Segment(H::Chest, H::Neck)});
    // The ranges are dropped, since no shape needs them.
    AddArms(b, 0.068f, 0.06f, 0.05f);
    return b.Finish();
}

SkinnedMesh Shirt(Skeleton& s) {
    BodyShapeBuilder b(s);
    // A fixed model-space height, spanning 0.90 to 1.44; the lower end overlaps the trousers if
    // the hips are at a matching height.
    auto body = b.Ellipsoid({0, 1.17f, 0}, {0.24f, 0.27f, 0.18f}, 10, 18);
    b.Bind(body, {b.Segment(H::Spine, H::Chest), b.Segment(H::Chest, H::Neck), b.Segment(H::Hips, H::Spine)});
    // The radius must stay above the arm's 0.068 at the shoulder, or the skin would show through.
    AddSleeves(b, 0.085f, 0.13f);
    return b.Finish();
}

SkinnedMesh Pants(Skeleton& s) {
    BodyShapeBuilder b(s);
    auto pelvis = b.Ellipsoid(b.Joint(H::Hips) - Vector3{0, 0.03f, 0}, {0.23f, 0.15f, 0.17f});
    b.Bind(pelvis, {b.Segment(H::Hips, H::Spine), b.Segment(H::LeftUpperLeg, H::LeftLowerLeg),
                    b.Segment(H::RightUpperLeg, H::RightLowerLeg)});
    // Full-length legs rather than a layer over skin, narrowing from 0.105 at the hip to 0.07 at
    // the ankle.
    AddLegs(b, 0.105f, 0.085f, 0.07f);
    return b.Finish();
}

SkinnedMesh Face(Skeleton& s) {
    BodyShapeBuilder b(s);
    Vector3 head = HeadCenter(b);
    for (float x : {-0.11f, 0.11f}) {
        // An eye and its brow are placed from the same x, so they stay lined up when the spacing
        // changes.
        b.Ellipsoid(head + Vector3{x, 0.0f, 0.275f}, {0.04f, 0.055f, 0.03f}, 6, 8);
        b.Ellipsoid(head + Vector3{x, 0.1f, 0.265f}, {0.06f, 0.015f, 0.02f}, 4, 8);  // brows
    }
    b.Ellipsoid(head + Vector3{0, -0.13f, 0.275f}, {0.06f, 0.018f, 0.02f}, 6, 10);
    // Bound once at the end: All() covers what has been made so far, so a solid added after this
    // line would be left without a bone.
    b.Bind(b.All(), b.Bone(H::Head));
    return b.Finish();
}

SkinnedMesh Shoes(Skeleton& s) {
    BodyShapeBuilder b(s);
    // Larger than Gigi's in all three radii; AddShoes places and binds them.
    AddShoes(b, {0.08f, 0.07f, 0.14f});
    return b.Finish();
}

}  // namespace

void RegisterKenModel() {
    using engine::SkinnedMeshLibrary;
    SkinnedMeshLibrary::Register("Ken/Body", Body);
    SkinnedMeshLibrary::Register("Ken/Shirt", Shirt);
    SkinnedMeshLibrary::Register("Ken/Pants", Pants);
    SkinnedMeshLibrary::Register("Ken/Face", Face);
    SkinnedMeshLibrary::Register("Ken/Shoes", Shoes);
    // Hair takes a style as well, so a lambda fixes it to Short, the style outside the girl's
    // numbered set.
    SkinnedMeshLibrary::Register("Ken/Hair", [](Skeleton& s) { return Hair(s, HairStyle::Short); });
}

}  // namespace Game::Scripts::Bodies
