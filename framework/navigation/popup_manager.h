#pragma once
// One popup at a time. Popups are registered rather than opened: each registration waits in a list with
// a stack end (latest first) and a queue end (earliest first), and a single opener routine opens the
// next one as soon as no popup is shown, the shown panel allows it and the panel's entrance animations
// are over. Per panel, a black list holds popups back while that panel is shown; a no-duplicate list
// refuses a second registration of the same popup. A popup shown before can be restored.
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "engine/routines/routine.h"
#include "framework/navigation/content_manager_base.h"
#include "framework/navigation/panel_manager.h"
#include "framework/navigation/popup_view.h"
#include "framework/navigation/stack_queue.h"
#include "framework/utils/serializable_dictionary.h"

namespace KestroNavigation {

class PopupManager : public Models::ContentManagerBase {
public:
    BUMPA_COMPONENT(PopupManager)

    /// One waiting entry: a popup to open, or one to restore with extra arguments.
    struct ViewInfo {
        std::shared_ptr<Models::PopupParams> Params;
        bool Restore = false;
        std::any RestoreArgs;

        static ViewInfo CreateOpenInfo(std::shared_ptr<Models::PopupParams> parameters) {
            return ViewInfo{std::move(parameters), false, {}};
        }
        bool operator==(const ViewInfo& o) const {
            return Restore == o.Restore &&
                   (Params == o.Params || (Params && o.Params && *Params == *o.Params));
        }
    };

    struct ListContainer {
        ListContainer() = default;
        explicit ListContainer(std::vector<std::string> list) : List(std::move(list)) {}
        std::vector<std::string> List;

        bool Contains(const std::string& s) const;
        void Configure(engine::Archive& a) { a.Field("List", List); }
        bool operator==(const ListContainer&) const = default;
    };

    /// Panel content type → the popups that wait while that panel is shown.
    class PanelBlackListDictionary
        : public KestroUtils::SerializableDictionary::SerializableDictionary<std::string, ListContainer> {};

    /// A popup was accepted for the wait list.
    engine::Event<> IncomingPopupScreen;
    /// The opener found nothing to open.
    engine::Event<> AllPopupsClosed;
    /// While false, waiting popups are held back (forced ones too).
    bool ShouldOpenPopup = true;

    KestroLog::KesLog Log{"PopupManager", KestroLog::DebugLevels::Info};

    /// Read by the blacken manager: popups shown without the darkening.
    const std::vector<std::string>& PopupsWithTransparentBackground() const {
        return _popupsWithTransparentBackground;
    }
    /// The active view as a popup; none when no popup view is active.
    Models::PopupView* ActivePopupView() const {
        return engine::ComponentCast<Models::PopupView>(ActiveView.Get());
    }
    int32_t CurrentOrder() const { return _parentOrder + 5; }
    bool IsQueueStackEmpty() const { return _waitStackQueue.Count() == 0; }

    /// Configured on the scene; exposed for code that sets the manager up itself.
    PanelBlackListDictionary& PanelBlackList() { return _panelBlackListDictionary; }
    ListContainer& NoDuplicateList() { return _noDuplicateList; }
    std::vector<std::string>& TransparentBackgroundList() { return _popupsWithTransparentBackground; }

    void Register(const std::string& contentType,
                  Models::NavigationType navigationType = Models::NavigationType::Stack);
    /// Adds the popup to the wait list and restarts the opener. A held-back popup always goes to the stack
    /// end (the caller's parameters are changed to say so).
    void Register(const std::shared_ptr<Models::PopupParams>& popupToBeOpened);
    /// Puts a popup shown before at the stack end, to be shown again with its last parameters and
    /// `restoreArgs`. False (logged) for a popup never opened; throws std::out_of_range for an undefined one.
    bool Restore(const std::string& contentType, std::any restoreArgs = {});
    /// A restore entry with the popup's parameters of its last open (none when it never opened).
    ViewInfo CreateRestoreInfo(const std::string& contentType, std::any restoreArgs);

    /// Opens the popup at once, bypassing the wait list; an active popup stays shown but is no longer the
    /// manager's active view. None when it is not defined or refuses to open.
    Models::ContentBase* Open(const std::string& contentType,
                              Models::NavigationType navigationType = Models::NavigationType::Stack);
    /// Closes the active popup (animated) when it has that content type, or when none is active.
    void Close(const std::string& contentType);
    void Close() override;
    void CloseNow(const std::string& contentType);
    void CloseNow();
    void CloseButtonClicked();
    /// Throws std::out_of_range for an undefined type and std::bad_cast for a definition that is no popup.
    Models::PopupView* GetPopupView(const std::string& contentType);
    /// Drops the waiting entries; the active popup stays.
    void EmptyQueue() { _waitStackQueue.Clear(); }
    bool ExistsInQueue(const std::string& contentType) const;

    void ContentClosed(bool isSuccess) override;
    void Start() override;
    void OnDestroy() override;
    void Configure(engine::Archive& a) override {
        ContentManagerBase::Configure(a);
        a.Field("_popupsWithTransparentBackground", _popupsWithTransparentBackground)
            .Field("_panelBlackListDictionary", _panelBlackListDictionary)
            .Field("_noDuplicateList", _noDuplicateList);
    }

private:
    bool IsBlacklisted(const Models::PopupParams* popupParams) const;
    bool ShouldOpen(bool shouldRegisterForPanelOpen = false);
    void RegisterForPanelOpen();
    void RestartOpener(bool skipAnimations = false);
    engine::Routine OpenFromQueue(bool skipAnimations = false);
    Models::ContentBase* OpenEntry(const std::shared_ptr<Models::PopupParams>& params);
    Models::ContentBase* RestoreEntry(const ViewInfo& info);
    void PanelOnOpened(std::string contentType);
    void OnAllPanelAnimationsFinished(bool isSkipped);
    void StopOpener();

    std::vector<std::string> _popupsWithTransparentBackground;
    PanelBlackListDictionary _panelBlackListDictionary;
    ListContainer _noDuplicateList;
    Models::StackQueue<ViewInfo> _waitStackQueue;
    /// The key of the opener last started; one opener runs at a time.
    std::string _openFromQueueCoroutine;
    /// The sorting order of the interface canvas on the manager's object.
    int32_t _parentOrder = 0;
    engine::Ref<PanelManager> _panelWaitedFor;
    engine::Ref<Models::PanelView> _animationsWaitedFor;
};

}  // namespace KestroNavigation
