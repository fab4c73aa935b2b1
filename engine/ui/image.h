#pragma once
// An image: a solid colour or a sprite tinted by the colour, drawn over the element's rectangle. A filled
// image shows only a part of itself, from a side or around its centre, by its fill amount.
#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"

namespace engine {

class Image : public Graphic {
public:
    BUMPA_COMPONENT(Image)

    enum class Type { Simple = 0, Filled = 1 };
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 2 };

    const Sprite& GetSprite() const { return sprite_; }
    void SetSprite(Sprite s) { sprite_ = std::move(s); }
    Type GetType() const { return type_; }
    void SetType(Type t) { type_ = t; }
    FillMethod GetFillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m) { fillMethod_ = m; }
    /// 0..1; clamped when set.
    float FillAmount() const { return fillAmount_; }
    void SetFillAmount(float f) { fillAmount_ = f < 0 ? 0 : (f > 1 ? 1 : f); }
    /// Horizontal: 0 fills from the left, 1 from the right; vertical: 0 from the bottom, 1 from the top;
    /// radial: the start angle in quarter turns from the top, counted clockwise.
    int FillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int o) { fillOrigin_ = o; }
    bool FillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool on) { fillClockwise_ = on; }
    bool PreserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool on) { preserveAspect_ = on; }
    /// Rounded corners for a solid image, in canvas units (0: square corners).
    float CornerRadius() const { return cornerRadius_; }
    void SetCornerRadius(float r) { cornerRadius_ = r; }

    void Configure(Archive& a) override;

private:
    Sprite sprite_;
    Type type_ = Type::Simple;
    FillMethod fillMethod_ = FillMethod::Horizontal;
    float fillAmount_ = 1.0f;
    int fillOrigin_ = 0;
    bool fillClockwise_ = true;
    bool preserveAspect_ = false;
    float cornerRadius_ = 0.0f;
};

}  // namespace engine
