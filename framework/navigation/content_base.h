#pragma once
// A view: a scene component known by a content type. It stays inactive until a manager opens it with
// parameters; opening activates its object and raises Opening, and the view reports Opened and Closed.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/event.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "framework/navigation/content_params.h"

namespace KestroNavigation::Models {

class ContentBase : public engine::Component {
public:
    /// Configured on the view; overwritten from the parameters on each open.
    std::string ContentType;
    std::function<void(bool isSuccess)> CloseCallback;
    std::function<void()> OpenCallback;
    /// The parameters of the last open.
    ContentParamsPtr Params;

    /// The view has finished opening.
    engine::Event<> Opened;
    /// The view has finished closing; carries IsSuccess.
    engine::Event<bool> Closed;
    /// The view is being activated.
    engine::Event<> Opening;
    /// Reported with Closed; a view sets it before it closes.
    bool IsSuccess = false;

    void Initialize(const ContentParamsPtr& params);
    void InternalActivateContent();
    void OnOpening() { Opening.Raise(); }

    virtual void Open(const ContentParamsPtr& params);
    virtual void Close();
    virtual void OnOpened();
    virtual void OnClosed();

    void Configure(engine::Archive& a) override { a.Field("ContentType", ContentType); }

protected:
    /// The animation hook of the views that scale in and out. Brings the view's scale to `to` over
    /// `duration` seconds of game time along the named ease, then runs `onComplete`. A new animation
    /// replaces the running one, whose completion then never runs; a destroyed view completes nothing.
    /// This default holds the scale for the duration and then sets the end value: the timing and the
    /// callbacks are exact, the in-between frames are not eased. A tweened view overrides it.
    virtual void AnimateScale(float to, float duration, std::string_view ease,
                              std::function<void()> onComplete);
    /// Drops the running animation without completing it.
    void KillAnimation() { ++_animationGeneration; }

private:
    unsigned _animationGeneration = 0;
};

}  // namespace KestroNavigation::Models
