#pragma once
// What a view needs of a close button: a component on the button's object with a click list. The
// interface canvas's button is bridged to it by a small component that forwards its clicks.
#include "engine/core/event.h"
#include "engine/scene/component.h"

namespace KestroNavigation::Models {

class NavigationButton : public engine::Component {
public:
    /// Raised once per click; the views add and remove their handlers as (view, member) pairs.
    virtual engine::Event<>& OnClick() = 0;
};

}  // namespace KestroNavigation::Models
