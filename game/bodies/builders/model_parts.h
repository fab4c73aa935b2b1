#pragma once
// Parts both bodies are made of: limbs, sleeves, shoes, hair styles, the head's place.
#include "game/bodies/builders/body_shape_builder.h"

namespace Game::Scripts::Bodies {

/// Where the head's sphere sits: above the head joint.
engine::Vector3 HeadCenter(const BodyShapeBuilder& b);

struct Limbs {
    BodyShapeBuilder::Range leftUpper, leftLower, leftEnd, rightUpper, rightLower, rightEnd;
};
/// Upper and lower arms (tapering from `shoulder` to `wrist`) and round hands.
Limbs AddArms(BodyShapeBuilder& b, float shoulder, float elbow, float wrist);
/// Thighs and calves, tapering from `hip` to `ankle`; the feet are the shoes' (leftEnd/rightEnd are empty).
Limbs AddLegs(BodyShapeBuilder& b, float hip, float knee, float ankle);
/// Short sleeves over the tops of the upper arms.
void AddSleeves(BodyShapeBuilder& b, float radius, float length);
void AddShoes(BodyShapeBuilder& b, engine::Vector3 radii);

enum class HairStyle { Bob = 0, Ponytail = 1, Buns = 2, Long = 3, Short = 4 };
/// The girl's styles are the first four.
inline constexpr int kHairStyleCount = 4;
engine::SkinnedMesh Hair(engine::Skeleton& s, HairStyle style);

void RegisterGigiModel();
void RegisterKenModel();

}  // namespace Game::Scripts::Bodies
