#pragma once
// The view tables of a manager: content type → view, and variation name → such a table. Both are
// configured in the scene's data in the serializable map's stored form.
#include <string>

#include "engine/core/object.h"
#include "framework/navigation/content_base.h"
#include "framework/utils/serializable_dictionary.h"

namespace KestroNavigation::Models {

class ContentDefinitionDictionary
    : public KestroUtils::SerializableDictionary::SerializableDictionary<std::string,
                                                                         engine::Ref<ContentBase>> {};

class ContentVariationDictionary
    : public KestroUtils::SerializableDictionary::SerializableDictionary<std::string,
                                                                         ContentDefinitionDictionary> {};

}  // namespace KestroNavigation::Models
