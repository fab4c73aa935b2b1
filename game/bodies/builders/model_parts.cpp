/*
 * Builds the pieces that both characters share and adds them to a caller's BodyShapeBuilder, or,
 * for hair, returns a finished mesh. Limbs, sleeves and shoes are placed from the rig's rest
 * joints and bound here, so callers need the returned ranges just for blend shapes. Neighbouring
 * bones share the weights around a joint, while hands, shoes and hair ride rigidly on one bone.
 * Face features and hair are offset from HeadCenter, so changing it moves them together with the
 * head.
 */
#include "game/bodies/builders/model_parts.h"

#include "game/bodies/builders/body_models.h"

namespace Game::Scripts::Bodies {

using engine::Vector3;
using H = engine::HumanBodyBones;

Vector3 HeadCenter(const BodyShapeBuilder& b) {
    return b.Joint(H::Head) + Vector3{0, 0.27f, 0.02f};
}

Limbs AddArms(BodyShapeBuilder& b, float shoulder, float elbow, float wrist) {
    Limbs l;
    // Builds one arm and writes its three ranges through the references into `l`.
    auto arm = [&](H upper, H lower, H hand, H chest, BodyShapeBuilder::Range& u, BodyShapeBuilder::Range& lo,
                   BodyShapeBuilder::Range& e) {
        Vector3 s = b.Joint(upper), el = b.Joint(lower), w = b.Joint(hand);
        Vector3 dir = (w - el).Normalized();
        // Both tubes use the same point and radius at the elbow, so their round ends coincide and
        // the joint has no step.
        u = b.Tube(s, el, shoulder, elbow, 10);
        b.Bind(u, {b.Segment(upper, lower), b.Segment(lower, hand), b.Segment(chest, H::Neck)});
        lo = b.Tube(el, w, elbow, wrist, 10);
        // The hand gets a stub of 0.08 along the forearm, as no further joint is given; it lets
        // the wrist end follow the hand.
        b.Bind(lo, {b.Segment(lower, hand), b.Segment(upper, lower), b.Segment(hand, dir, 0.08f)});
        // The centre is pushed past the wrist so the hand overlaps the forearm's end. A wrist of
        // 0.043 gives radii of about 0.058, 0.069 and 0.054, measured along the model's axes and
        // not along the arm.
        e = b.Ellipsoid(w + dir * 0.055f, {wrist * 1.35f, wrist * 1.6f, wrist * 1.25f}, 6, 10);
        b.Bind(e, b.Bone(hand));
    };
    arm(H::LeftUpperArm, H::LeftLowerArm, H::LeftHand, H::Chest, l.leftUpper, l.leftLower, l.leftEnd);
    arm(H::RightUpperArm, H::RightLowerArm, H::RightHand, H::Chest, l.rightUpper, l.rightLower, l.rightEnd);
    return l;
}

Limbs AddLegs(BodyShapeBuilder& b, float hip, float knee, float ankle) {
    Limbs l;
    auto leg = [&](H upper, H lower, H foot, BodyShapeBuilder::Range& u, BodyShapeBuilder::Range& lo) {
        u = b.Tube(b.Joint(upper), b.Joint(lower), hip, knee, 12);
        b.Bind(u, {b.Segment(upper, lower), b.Segment(lower, foot), b.Segment(H::Hips, H::Spine)});
        lo = b.Tube(b.Joint(lower), b.Joint(foot), knee, ankle, 12);
        // The foot's stub points forward (+z), across the shin.
        b.Bind(lo, {b.Segment(lower, foot), b.Segment(upper, lower), b.Segment(foot, {0, 0, 1}, 0.1f)});
    };
    leg(H::LeftUpperLeg, H::LeftLowerLeg, H::LeftFoot, l.leftUpper, l.leftLower);
    leg(H::RightUpperLeg, H::RightLowerLeg, H::RightFoot, l.rightUpper, l.rightLower);
    return l;
}

void AddSleeves(BodyShapeBuilder& b, float radius, float length) {
    for (auto [upper, lower] :
         {std::pair{H::LeftUpperArm, H::LeftLowerArm}, std::pair{H::RightUpperArm, H::RightLowerArm}}) {
        Vector3 s = b.Joint(upper), dir = (b.Joint(lower) - s).Normalized();
        // Starts 0.02 behind the shoulder joint so that the sleeve's end is hidden in the trunk's
        // side.
        auto r = b.Tube(s - dir * 0.02f, s + dir * length, radius, radius * 0.95f, 10);
        b.Bind(r, {b.Segment(upper, lower), b.Segment(H::Chest, H::Neck)});
    }
}

void AddShoes(BodyShapeBuilder& b, Vector3 radii) {
    for (H foot : {H::LeftFoot, H::RightFoot}) {
        // Shifted forward by 0.45 of the half-length, so more of the shoe is in front of the
        // ankle: with z 0.125 it reaches 0.181 ahead and 0.069 behind.
        auto r = b.Ellipsoid(b.Joint(foot) + Vector3{0, -0.015f, radii.z * 0.45f}, radii, 8, 12);
        b.Bind(r, b.Bone(foot));
    }
}

engine::SkinnedMesh Hair(engine::Skeleton& s, HairStyle style) {
    BodyShapeBuilder b(s);
    Vector3 head = HeadCenter(b);
    // The cap sits back on the head, so the face shows in front of it; its lower edge is one ring, clean.
    float low = style == HairStyle::Long || style == HairStyle::Bob ? -0.55f : -0.3f;
    // `d` is on the unit sphere, so the limit is a share of the cap's height. With a 0.34 radius,
    // -0.3 cuts about 0.10 below the cap's centre and -0.55 about 0.19.
    auto below = [low](Vector3 d) { return d.y < low; };
    Vector3 capRadii =
        style == HairStyle::Short ? Vector3{0.345f, 0.33f, 0.335f} : Vector3{0.36f, 0.34f, 0.34f};
    b.Ellipsoid(head + Vector3{0, 0.07f, -0.07f}, capRadii, 14, 20, below);
    if (style != HairStyle::Short)
        b.Ellipsoid(head + Vector3{0.03f, 0.2f, 0.2f}, {0.27f, 0.1f, 0.13f}, 6, 12);  // bangs
    else
        b.Ellipsoid(head + Vector3{0.0f, 0.24f, 0.15f}, {0.25f, 0.08f, 0.14f}, 6, 12);
    // Bob and Short add nothing here: the cap and the front piece are the whole style.
    switch (style) {
        case HairStyle::Ponytail:
            b.Tube(head + Vector3{0, 0.12f, -0.32f}, head + Vector3{0, -0.32f, -0.46f}, 0.1f, 0.05f);
            // A ball over the root of the tail, where the tube leaves the cap.
            b.Ellipsoid(head + Vector3{0, 0.12f, -0.33f}, {0.06f, 0.06f, 0.06f}, 6, 8);
            break;
        case HairStyle::Buns:
            for (float x : {-0.22f, 0.22f})
                b.Ellipsoid(head + Vector3{x, 0.27f, -0.06f}, {0.13f, 0.13f, 0.13f}, 8, 12);
            break;
        case HairStyle::Long:
            // A flat sheet behind the head, reaching 0.62 below its centre.
            b.Ellipsoid(head + Vector3{0, -0.22f, -0.16f}, {0.34f, 0.4f, 0.17f}, 10, 16);
            break;
        default:
            break;
    }
    // The hair is rigid on the head bone, the tail and the long sheet included.
    b.Bind(b.All(), b.Bone(engine::HumanBodyBones::Head));
    return b.Finish();
}

void RegisterBodyModels() {
    RegisterGigiModel();
    RegisterKenModel();
}

}  // namespace Game::Scripts::Bodies
