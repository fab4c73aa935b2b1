#pragma once
// The base of everything on a platform that a character can eat, run into or jump onto. A template of
// it is one item kind of a level; the spawn controller places copies and takes them back.
#include "engine/core/event.h"
#include "engine/scene/component.h"

namespace Game::Scripts::LevelObjects {

class BaseInteractableBehaviour : public engine::Component {
public:
    /// Raised by DestroyItem once the object has been handed back to the spawn controller.
    engine::Event<BaseInteractableBehaviour*> Destroyed;

    /// True while a character has claimed this object as its goal or is jumping onto it.
    bool Reserved() const { return _reserved; }
    void Reserve() { _reserved = true; }
    void RemoveReserve() { _reserved = false; }

    /// Told about every object placed while this one is on the platform (itself included).
    virtual void OnInteractableSpawned(BaseInteractableBehaviour* /*interactableBehaviour*/) {}

protected:
    void DestroyItem();

    bool _reserved = false;
};

}  // namespace Game::Scripts::LevelObjects
