#pragma once
// A tutorial hint: an animated hand with a short text that shows which gesture to make and stays until
// the player makes it. Hints are interface objects of the game canvas, inactive while not shown.
#include <functional>
#include <string>

#include "engine/math/vector.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace Game::Scripts::Tutorials {

class TutorialBase : public engine::Component {
public:
    using Action = std::function<void()>;

    engine::Ref<engine::RectTransform> HandImage;
    engine::Ref<engine::Text> Text;
    float SpeedMultiplier = 1;
    /// The gesture was made; the hint closes at the next check.
    bool IsClicked = false;

    virtual void Animate(Action onComplete, const std::string& text, float speedMultiplier);
    virtual void OnFinish() { IsClicked = true; }

    void OnDestroy() override { Unsubscribe(); }
    void Configure(engine::Archive& a) override { a.Field("HandImage", HandImage).Field("Text", Text); }

protected:
    /// Drops the gesture subscription of a derived hint.
    virtual void Unsubscribe() {}
};

class TapTutorial : public TutorialBase {
public:
    BUMPA_COMPONENT(TapTutorial)

    void Animate(Action onComplete, const std::string& text, float speedMultiplier) override;
    void Configure(engine::Archive& a) override {
        TutorialBase::Configure(a);
        a.Field("_initialScale", _initialScale);
    }

protected:
    void Unsubscribe() override;

private:
    void OnPointerDown(engine::Vector2 position);
    engine::Vector3 _initialScale = engine::Vector3::One();
};

class HoldTutorial : public TutorialBase {
public:
    BUMPA_COMPONENT(HoldTutorial)

    engine::Ref<engine::RectTransform> holdPoint;

    void Animate(Action onComplete, const std::string& text, float speedMultiplier) override;
    void Configure(engine::Archive& a) override {
        TutorialBase::Configure(a);
        a.Field("holdPoint", holdPoint).Field("_initialScale", _initialScale);
    }

protected:
    void Unsubscribe() override;

private:
    void OnPointerDown(engine::Vector2 position);
    engine::Vector3 _initialScale = engine::Vector3::One();
};

class DragTutorial : public TutorialBase {
public:
    BUMPA_COMPONENT(DragTutorial)

    void Animate(Action onComplete, const std::string& text, float speedMultiplier) override;
    void Configure(engine::Archive& a) override {
        TutorialBase::Configure(a);
        a.Field("_pathTransforms", _pathTransforms);
    }

protected:
    void Unsubscribe() override;

private:
    void OnDragBegin(engine::Vector3 pressPosition);
    std::vector<engine::Ref<engine::Transform>> _pathTransforms;
};

}  // namespace Game::Scripts::Tutorials
