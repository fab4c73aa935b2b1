#pragma once
// Simple particles: bursts and a steady rate, each particle flying straight (with gravity) and fading
// from its start colour to its end colour over its lifetime. Simulated in scaled game time in world
// space; the renderer draws each as a camera-facing square. Each effect has its own random sequence,
// so effects never change what the game's random generator draws.
#include <cstdint>
#include <random>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"

namespace engine {

struct Particle {
    Vector3 position;
    Vector3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 0.2f;
    Color startColor;
    /// The colour now (the start colour faded toward the effect's end colour by age).
    Color color;
};

class ParticleEffect final : public Component {
public:
    BUMPA_COMPONENT(ParticleEffect)

    void Play();
    /// Starts this effect and every one below its object afresh, their living particles cleared.
    void Replay();
    /// Stops emitting; the living particles run out.
    void Stop();
    void Clear() { particles_.clear(); }
    void Emit(int count);
    bool IsPlaying() const { return playing_; }
    /// Playing or still showing particles.
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    const std::vector<Particle>& Particles() const { return particles_; }

    // Settings (configured fields).
    int burstCount = 20;
    float emissionRate = 0;  // per second while playing
    float duration = 1;
    bool looping = false;
    bool playOnAwake = false;
    float startLifetime = 1;
    float startSpeed = 4;
    float speedVariation = 0.5f;  // the speed varies by up to this fraction
    float startSize = 0.2f;
    /// Start colours; each particle picks one (confetti uses several).
    std::vector<Color> startColors{Color::White()};
    Color endColor{1, 1, 1, 0};
    float gravityModifier = 0;
    /// Half-angle of the emission cone around the object's up, in degrees; 180 emits all around.
    float coneAngle = 30;
    float shapeRadius = 0.1f;
    int maxParticles = 500;
    uint32_t seed = 0;  // 0: a seed taken from the effect's creation order

    void Awake() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void Configure(Archive& a) override;
    /// The effects that are active and enabled: what the window draws.
    static const std::vector<ParticleEffect*>& Active();

private:
    int32_t activeSlot_ = -1;
    std::vector<Particle> particles_;
    std::mt19937 rng_;
    bool playing_ = false;
    float playTime_ = 0;
    float emitDebt_ = 0;
};

}  // namespace engine
