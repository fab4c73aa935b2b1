#pragma once
// The manager of one kind of content: maps content types to the views of the scene, makes one of them
// the active view and follows its Opened and Closed reports. The managers add the real opening and
// closing.
#include <functional>
#include <map>
#include <string>
#include <typeindex>

#include "engine/core/event.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/scene/component_cast.h"
#include "framework/navigation/content_base.h"
#include "framework/navigation/content_definition_dictionary.h"
#include "framework/utils/kes_log.h"

namespace KestroNavigation::Models {

class ContentManagerBase : public engine::Component {
public:
    static constexpr const char* DefaultVariation = "Default";

    ContentManagerBase() { Variations.Add(DefaultVariation, ContentDefinitionDictionary{}); }

    /// Configured per scene.
    ContentVariationDictionary Variations;
    ContentParamsPtr ActiveParams;
    /// The view now open, or none.
    engine::Ref<ContentBase> ActiveView;

    engine::Event<std::string> Opening;
    engine::Event<std::string> Opened;
    engine::Event<std::string> Closing;
    engine::Event<std::string> Closed;
    engine::Event<std::string> ActiveViewChanged;

    KestroLog::KesLog Log{"ContentManagerBase", KestroLog::DebugLevels::Info};

    /// The definitions of the selected variation, falling back to "Default" (with an error) when the
    /// selection is empty or unknown. Throws std::out_of_range when "Default" itself is missing. The
    /// reference lives as long as the variation does.
    ContentDefinitionDictionary& Definitions();

    /// The view whose class is exactly T, once the manager has started; none otherwise.
    template <class T>
    T* GetDefinition() {
        auto it = _typeDictionary.find(std::type_index(typeid(T)));
        if (it == _typeDictionary.end()) return nullptr;
        ContentBase* view = FindDefinition(it->second);
        return dynamic_cast<T*>(view);
    }
    void AddDefinition(const std::string& contentType, ContentBase* content, const std::string& variation);

    /// Records the class of every defined view. Throws std::invalid_argument when two views share a class.
    void Start() override;
    /// Makes the defined view of `params->ContentType` the active view; none (logged) for absent
    /// parameters or an undefined type.
    virtual ContentBase* Initialize(const ContentParamsPtr& params);
    /// Announces the closing of the active view; each manager closes the view itself.
    virtual void Close();
    /// Closes the active view and runs `onClosed` one fixed step after it has reported Closed (at once
    /// when no view is active). A later call replaces the pending action.
    void CloseAndDo(std::function<void()> onClosed);
    virtual void ContentOpened();
    virtual void ContentClosed(bool isSuccess);
    bool CompareActiveContentType(const std::string& contentType) const;

    void OnDestroy() override;
    void Configure(engine::Archive& a) override { a.Field("Variations", Variations); }

protected:
    /// The live view defined for the content type in the selected variation, or none.
    ContentBase* FindDefinition(const std::string& contentType);

    std::string _selectedVariation = DefaultVariation;
    std::map<std::type_index, std::string> _typeDictionary;
    std::function<void()> _doAfterCloseAction;
};

}  // namespace KestroNavigation::Models
