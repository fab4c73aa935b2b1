/*
 * Emits and simulates the particles of one effect. Awake seeds the effect's own generator, Play
 * starts the clock with a burst, and Update adds the steady emission, then ages, moves, fades and
 * removes particles. Both kinds of emission go through Emit, which enforces maxParticles. Stopping
 * ends emission only, so Update keeps stepping the particles that are left.
 */
#include "engine/visuals/particle_effect.h"

#include <cmath>

#include "engine/core/active_set.h"
#include "engine/core/clock.h"
#include "engine/core/frame_hooks.h"
#include "engine/core/process_state.h"
#include "engine/math/mathf.h"
#include "engine/scene/game_object.h"

namespace engine {

namespace {
uint32_t g_effectsCreated = 0;  // seeds effects without their own seed, so a run repeats them exactly
void ResetEffectsCreated() {
    g_effectsCreated = 0;
}
// Resetting the count gives effects that wake in the same order the same seeds again.
const bool kRegistered = ProcessState::Register(&ResetEffectsCreated);
}  // namespace

void ParticleEffect::OnEnable() {
    ActiveSet<ParticleEffect>::Of().Add(*this, activeSlot_);
}
void ParticleEffect::OnDisable() {
    ActiveSet<ParticleEffect>::Of().Remove(activeSlot_);
}
const std::vector<ParticleEffect*>& ParticleEffect::Active() {
    return ActiveSet<ParticleEffect>::Of().Items();
}

void ParticleEffect::Awake() {
    // An effect's own seed wins. Otherwise the count is raised first, so the first effect without
    // a seed gets the constant plus 1, and the unsigned sum may wrap.
    rng_.seed(seed != 0 ? seed : 0x9E3779B9u + ++g_effectsCreated);
    if (playOnAwake) Play();
}

// Restarts the time and the fractional emission but keeps living particles; Replay clears them
// first.
void ParticleEffect::Play() {
    playing_ = true;
    playTime_ = 0;
    emitDebt_ = 0;
    Emit(burstCount);
}

void ParticleEffect::Replay() {
    for (ParticleEffect* e : gameObject().GetComponentsInChildren<ParticleEffect>(true)) {
        e->Stop();
        e->Clear();
        e->Play();
    }
}

void ParticleEffect::Stop() {
    playing_ = false;
}

// Adds at most `count` particles, fewer once maxParticles is reached. The pose is read once and
// the results are in world space, so moving the object later does not drag them along.
void ParticleEffect::Emit(int count) {
    if (!FrameHooks::Drawn()) return;  // particles are only ever seen; the effect still plays its time
    std::uniform_real_distribution<float> unit(0, 1);
    Vector3 origin = transform().Position();
    Quaternion rot = transform().Rotation();
    float cone = mathf::Clamp(coneAngle, 0, 180) * mathf::kDeg2Rad;
    for (int i = 0; i < count && int(particles_.size()) < maxParticles; ++i) {
        // A direction inside the cone around up, uniform over the cap's area.
        float cosTheta = 1 - unit(rng_) * (1 - std::cos(cone));
        // At a cone of 180 degrees cosTheta runs from 1 down to -1, the whole sphere; at 0 it
        // stays 1, straight up. The max keeps a rounding error from giving sqrt a negative number.
        float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
        float phi = unit(rng_) * 2 * mathf::kPi;
        Vector3 dir = rot * Vector3{sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi)};
        Particle p;
        // The offset lies along the flight direction, so particles move outward from the origin
        // when the speed is positive.
        p.position = origin + dir * (shapeRadius * unit(rng_));
        // With startSpeed 4 and speedVariation 0.5 the speed falls between 2 and 6.
        p.velocity = dir * (startSpeed * (1 + speedVariation * (unit(rng_) * 2 - 1)));
        p.lifetime = startLifetime * (0.8f + 0.4f * unit(rng_));
        p.size = startSize * (0.75f + 0.5f * unit(rng_));
        // The modulo keeps the index in range should the random product round up to the number of
        // colours.
        p.startColor = startColors.empty()
                           ? Color::White()
                           : startColors[size_t(unit(rng_) * float(startColors.size())) % startColors.size()];
        p.color = p.startColor;
        particles_.push_back(p);
    }
}

void ParticleEffect::Update() {
    float dt = Clock::Current().DeltaTime();
    if (playing_) {
        playTime_ += dt;
        if (emissionRate > 0) {
            // Carries the fraction of a particle between frames. At 30 per second and 0.016 s
            // frames the debt goes 0.48, 0.96, 1.44; the third frame emits one and keeps 0.44.
            emitDebt_ += emissionRate * dt;
            int n = int(emitDebt_);
            emitDebt_ -= float(n);
            Emit(n);
        }
        if (playTime_ >= duration) {
            if (looping) {
                playTime_ = 0;
                Emit(burstCount);
            } else {
                playing_ = false;
            }
        }
    }
    Vector3 gravity{0, -9.81f * gravityModifier, 0};
    for (auto& p : particles_) {
        p.age += dt;
        // Velocity changes before position, so this frame's gravity already affects this frame's
        // move.
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        // Fades from the stored start colour, not from the current one, which keeps the fade
        // linear in age.
        p.color = Color::Lerp(p.startColor, Color{endColor.r, endColor.g, endColor.b, endColor.a},
                              mathf::Clamp01(p.age / p.lifetime));
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
}

void ParticleEffect::Configure(Archive& a) {
    a.Field("burstCount", burstCount)
        .Field("emissionRate", emissionRate)
        .Field("duration", duration)
        .Field("looping", looping)
        .Field("playOnAwake", playOnAwake)
        .Field("startLifetime", startLifetime)
        .Field("startSpeed", startSpeed)
        .Field("speedVariation", speedVariation)
        .Field("startSize", startSize)
        .Field("startColors", startColors)
        .Field("endColor", endColor)
        .Field("gravityModifier", gravityModifier)
        .Field("coneAngle", coneAngle)
        .Field("shapeRadius", shapeRadius)
        .Field("maxParticles", maxParticles)
        .Field("seed", seed);
}

}  // namespace engine
