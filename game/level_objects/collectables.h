/*
 * Fixes, through constructor arguments, how each kind reacts to a touch: food vanishes and
 * obstacles stay, fast food grows the character and the rest shrinks it. The shared handling is
 * all in BaseCollectableBehaviour; the leaf classes add a type name, which the spawn controller
 * uses as its counting key.
 */
#pragma once
// The kinds of food and obstacles. Each concrete kind is its own class: the spawn controller counts the
// objects of a level by class.
#include "game/level_objects/base_collectable_behaviour.h"

namespace Game::Scripts::LevelObjects {

class FoodBehaviour : public BaseCollectableBehaviour {
protected:
    // Food is destructible by default; Configure exposes both flags as fields, so they are
    // starting values rather than constants.
    explicit FoodBehaviour(bool isBuffer) : BaseCollectableBehaviour(true, isBuffer) {}
};

class FastFoodBehaviour : public FoodBehaviour {
protected:
    FastFoodBehaviour() : FoodBehaviour(true) {}
};

class VegetableBehaviour : public FoodBehaviour {
protected:
    VegetableBehaviour() : FoodBehaviour(false) {}
};

class ObstacleBehaviour : public BaseCollectableBehaviour {
protected:
    // Not destructible, so DestroyItem is skipped and the same wall can shrink a character again.
    ObstacleBehaviour() : BaseCollectableBehaviour(false, false) {}
};

class HamburgerBehaviour final : public FastFoodBehaviour {
public:
    BUMPA_COMPONENT(HamburgerBehaviour)

protected:
    // The base requires this hook, but eating needs nothing beyond what CollectBy already does.
    void OnCollected() override {}
};

class PizzaBehaviour final : public FastFoodBehaviour {
public:
    BUMPA_COMPONENT(PizzaBehaviour)

protected:
    void OnCollected() override {}
};

class BroccoliBehaviour final : public VegetableBehaviour {
public:
    BUMPA_COMPONENT(BroccoliBehaviour)

protected:
    void OnCollected() override {}
};

class CarrotBehaviour final : public VegetableBehaviour {
public:
    BUMPA_COMPONENT(CarrotBehaviour)

protected:
    void OnCollected() override {}
};

class WallBehaviour final : public ObstacleBehaviour {
public:
    BUMPA_COMPONENT(WallBehaviour)

protected:
    void OnCollected() override {}
};

}  // namespace Game::Scripts::LevelObjects
