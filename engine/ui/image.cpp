/*
 * Passes an image's fields to the archive after those of its Graphic base.
 */
#include "engine/ui/image.h"

#include "engine/scene/archive.h"

namespace engine {

void Image::Configure(Archive& a) {
    Graphic::Configure(a);
    a.Field("sprite", sprite_)
        .Field("type", type_)
        .Field("fillMethod", fillMethod_)
        .Field("fillAmount", fillAmount_)
        .Field("fillOrigin", fillOrigin_)
        .Field("fillClockwise", fillClockwise_)
        .Field("preserveAspect", preserveAspect_)
        .Field("cornerRadius", cornerRadius_);
    // Reading fills the field directly; the setter brings it into 0..1, so 1.4 becomes 1.
    if (a.IsReading()) SetFillAmount(fillAmount_);
}

}  // namespace engine
