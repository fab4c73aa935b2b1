/*
 * Resolves a content type to a view of the selected variation and tracks that view while it is
 * active. Initialize makes a view active and subscribes to its reports; ContentOpened and
 * ContentClosed pass them on as the manager's own events, the latter after clearing the active
 * state. ActiveView and ActiveParams are set and cleared together, which the handlers rely on when
 * they read the content type from ActiveParams.
 */
#include "framework/navigation/content_manager_base.h"

#include <memory>
#include <stdexcept>

#include "framework/routines/coroutine_controller.h"
#include "framework/utils/type_name.h"

namespace KestroNavigation::Models {

ContentDefinitionDictionary& ContentManagerBase::Definitions() {
    std::string name = _selectedVariation;
    if (name.empty()) {
        Log.Error("Selected variation string is null or empty. Fallback to Default.");
        name = DefaultVariation;
    } else if (!Variations.ContainsKey(name)) {
        Log.Error("Variation " + name + " definitions does not exist. Fallback to Default.");
        name = DefaultVariation;
    }
    // Checked even after a fallback, because variations configured in the scene need not contain
    // "Default".
    if (!Variations.ContainsKey(name))
        throw std::out_of_range("The given key 'Default' was not present in the variations.");
    return Variations[name];
}

// An undefined type and a definition whose view has been destroyed give the same result, null.
ContentBase* ContentManagerBase::FindDefinition(const std::string& contentType) {
    ContentDefinitionDictionary& definitions = Definitions();
    if (!definitions.ContainsKey(contentType)) return nullptr;
    return definitions.At(contentType).Get();
}

// An unknown variation is created on the fly, while a content type already defined keeps its first
// view. GetDefinition knows only the views that were present when Start ran.
void ContentManagerBase::AddDefinition(const std::string& contentType, ContentBase* content,
                                       const std::string& variation) {
    if (!Variations.ContainsKey(variation)) {
        Log.Warning("Variation " + variation + " does not exist. Adding new.");
        Variations.Add(variation, ContentDefinitionDictionary{});
    }
    ContentDefinitionDictionary& definitions = Variations[variation];
    if (definitions.ContainsKey(contentType)) {
        Log.Error(contentType + " alreadys EXISTS in definitions!");
        return;
    }
    definitions.Add(contentType, engine::Ref<ContentBase>(content));
}

void ContentManagerBase::Start() {
    _typeDictionary.clear();
    for (auto& [contentType, ref] : Definitions()) {
        ContentBase* view = ref.Get();
        if (!view) continue;
        // typeid on the dereferenced view yields its runtime class, the key GetDefinition looks
        // up. The class must be unique, or that lookup could not tell which content type is meant.
        std::type_index type(typeid(*view));
        if (!_typeDictionary.emplace(type, contentType).second)
            throw std::invalid_argument(
                "An item with the same key has already been added. Key: " + std::string(view->TypeName()) +
                " (" + _typeDictionary.at(type) + ", " + contentType + ")");
    }
}

ContentBase* ContentManagerBase::Initialize(const ContentParamsPtr& params) {
    if (!params) {
        Log.Error("Content Params could NOT be found!");
        return nullptr;
    }
    ContentBase* view = FindDefinition(params->ContentType);
    if (!view) {
        Log.Error("Content Definition could NOT be found!");
        return nullptr;
    }
    // Raised before the active state changes, so listeners still see the previous view and must
    // take the new type from the argument.
    Opening.Raise(params->ContentType);
    ActiveParams = params;
    ActiveView = view;
    ActiveViewChanged.Raise(params->ContentType);
    // A view that was opened before may still hold this manager's handlers (a panel never reports
    // Opened); they are replaced so that each report arrives once.
    view->Opened.Remove(this, &ContentManagerBase::ContentOpened);
    view->Closed.Remove(this, &ContentManagerBase::ContentClosed);
    view->Opened.Add(this, &ContentManagerBase::ContentOpened);
    view->Closed.Add(this, &ContentManagerBase::ContentClosed);
    return view;
}

void ContentManagerBase::Close() {
    // Only announces: the active state stays until the view reports Closed and ContentClosed
    // clears it.
    if (ContentBase* view = ActiveView.Get(); view && Closing.HasHandlers())
        Closing.Raise(ActiveParams->ContentType);
}

void ContentManagerBase::CloseAndDo(std::function<void()> onClosed) {
    if (!ActiveView.IsAlive()) {
        if (onClosed) onClosed();
        return;
    }
    // An empty onClosed leaves an action that is already pending in place.
    if (onClosed) _doAfterCloseAction = std::move(onClosed);
    engine::Ref<ContentManagerBase> self(this);
    // Subscribed before Close so that a view closing immediately is not missed. Two calls before
    // the close leave two handlers but one action, the later one; the first deferred step to run
    // takes it and the second finds nothing to do.
    Closed.AddOnce([self](std::string) {
        if (!self) return;
        KestroCoroutine::CoroutineController::DoAfterFixedUpdate(
            [self] {
                ContentManagerBase* m = self.Get();
                if (!m || !m->_doAfterCloseAction) return;
                // Taken out before the call: the action may itself queue the next one.
                auto action = std::move(m->_doAfterCloseAction);
                // A moved-from std::function has an unspecified state, so it is emptied explicitly
                // for the check above to work next time.
                m->_doAfterCloseAction = nullptr;
                action();
            },
            std::nullopt, true);
    });
    Close();
}

void ContentManagerBase::ContentOpened() {
    ContentBase* view = ActiveView.Get();
    if (!view) {
        Log.Error("ActiveView is NULL!");
        return;
    }
    // Dropped after the first report, so each Initialize leads to at most one Opened event from
    // the view.
    view->Opened.Remove(this, &ContentManagerBase::ContentOpened);
    Opened.Raise(ActiveParams->ContentType);
    Log.Info("Content Opened: " + ActiveParams->ContentType);
}

void ContentManagerBase::ContentClosed(bool /*isSuccess*/) {
    ContentBase* view = ActiveView.Get();
    if (!view) {
        Log.Error("ActiveView is NULL!");
        return;
    }
    // Copied first, because resetting ActiveParams may free the parameters that hold the string.
    // Closed is raised last, so its listeners find no active view and may activate the next one.
    std::string contentType = ActiveParams->ContentType;
    view->Closed.Remove(this, &ContentManagerBase::ContentClosed);
    view->Opened.Remove(this, &ContentManagerBase::ContentOpened);
    ActiveView.Reset();
    ActiveParams.reset();
    Closed.Raise(contentType);
}

bool ContentManagerBase::CompareActiveContentType(const std::string& contentType) const {
    // ActiveParams can outlast a view that was destroyed without reporting Closed, hence the
    // separate check that the view is alive.
    return ActiveView.IsAlive() && ActiveParams && ActiveParams->ContentType == contentType;
}

void ContentManagerBase::OnDestroy() {
    // The views may outlive the manager; they must not call back into it.
    for (auto& [variation, definitions] : Variations)
        for (auto& [contentType, ref] : definitions)
            if (ContentBase* view = ref.Get()) {
                view->Opened.RemoveAll(this);
                view->Closed.RemoveAll(this);
            }
}

}  // namespace KestroNavigation::Models
