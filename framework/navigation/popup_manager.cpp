/*
 * Makes popups wait their turn. Register and Restore put an entry on the wait list and start an
 * opener routine, which waits until ShouldOpen agrees and the panel's entrance animations are
 * over, then pops one entry and opens or restores it. When a popup closes, ContentClosed starts
 * the opener again; an empty list raises AllPopupsClosed. A blacklist keyed by the active panel's
 * content type can hold popups back until a panel opens. Open skips the wait list and acts at
 * once.
 */
#include "framework/navigation/popup_manager.h"

#include <algorithm>
#include <typeinfo>

#include "engine/ui/canvas.h"
#include "framework/navigation/nav.h"
#include "framework/routines/coroutine_controller.h"

namespace KestroNavigation {

using KestroCoroutine::CoroutineController;
using Models::ContentBase;
using Models::NavigationType;
using Models::PopupParams;
using Models::PopupView;

namespace {

std::string ParamsText(const PopupParams* p) {
    if (!p) return "null";
    return "PopupParams{ContentType: " + p->ContentType +
           ", NavigationType: " + (p->NavigationType == NavigationType::Stack ? "Stack" : "Queue") +
           ", ForceShow: " + (p->ForceShow ? "True" : "False") + "}";
}

}  // namespace

bool PopupManager::ListContainer::Contains(const std::string& s) const {
    return std::find(List.begin(), List.end(), s) != List.end();
}

void PopupManager::Start() {
    ContentManagerBase::Start();
    if (auto* canvas = GetComponent<engine::Canvas>()) _parentOrder = canvas->SortingOrder();
}

// The events hold this manager as an (object, member) pair, so both handlers must be gone before
// it is. The two references remember whose event was joined and give null if that object was
// destroyed first.
void PopupManager::OnDestroy() {
    StopOpener();
    if (PanelManager* panel = _panelWaitedFor.Get())
        panel->Opening.Remove(this, &PopupManager::PanelOnOpened);
    if (auto* handler = dynamic_cast<Models::IPanelAnimationsHandler*>(_animationsWaitedFor.Get()))
        handler->AllAnimationsFinished.Remove(this, &PopupManager::OnAllPanelAnimationsFinished);
    ContentManagerBase::OnDestroy();
}

// Looks up the active panel's content type in the blacklist. With no active panel, or no list for
// it, nothing is blacklisted.
bool PopupManager::IsBlacklisted(const PopupParams* popupParams) const {
    if (!popupParams) return false;
    PanelManager* panels = Nav::Panel();
    Models::PanelView* panel = panels ? panels->ActivePanelView() : nullptr;
    if (!panel || !panels->ActiveParams) return false;
    ListContainer list;
    if (!_panelBlackListDictionary.TryGetValue(panels->ActiveParams->ContentType, list)) return false;
    return list.Contains(popupParams->ContentType);
}

// ForceShow on the top stack entry overrides the blacklist but not ShouldOpenPopup: with
// ShouldOpenPopup false, a forced entry still waits. An active popup blacklisted under the current
// panel is tested next and refuses whatever is on top. Passing true also joins the panel's Opening
// event on a blacklist refusal; passing false only asks.
bool PopupManager::ShouldOpen(bool shouldRegisterForPanelOpen) {
    bool allow = ShouldOpenPopup;
    const ViewInfo* top = _waitStackQueue.PeekStack();
    if (allow && top && top->Params && top->Params->ForceShow) return true;

    if (ActivePopupView() && IsBlacklisted(dynamic_cast<const PopupParams*>(ActiveParams.get()))) {
        if (shouldRegisterForPanelOpen) RegisterForPanelOpen();
        return false;
    }
    if (!top) return allow;
    bool blacklisted = IsBlacklisted(top->Params.get());
    if (shouldRegisterForPanelOpen && blacklisted) {
        RegisterForPanelOpen();
        return false;
    }
    return allow && !blacklisted;
}

void PopupManager::RegisterForPanelOpen() {
    if (PanelManager* panel = Nav::Panel()) {
        // Removing first keeps a single handler however often a refusal leads here. The opener can
        // then stop, because PanelOnOpened starts a new one.
        panel->Opening.Remove(this, &PopupManager::PanelOnOpened);
        panel->Opening.Add(this, &PopupManager::PanelOnOpened);
        _panelWaitedFor = panel;
    }
    StopOpener();
}

void PopupManager::StopOpener() {
    // The key is kept after a routine has ended, so it is checked against the listed routines
    // before the stop.
    if (!_openFromQueueCoroutine.empty() && CoroutineController::Coroutines().count(_openFromQueueCoroutine))
        CoroutineController::StopCoroutine(_openFromQueueCoroutine);
}

void PopupManager::RestartOpener(bool skipAnimations) {
    engine::Routine opener = OpenFromQueue(skipAnimations);
    // The key must be made before the routine is moved into StartCoroutine.
    _openFromQueueCoroutine = CoroutineController::GenerateKey(opener);
    CoroutineController::StartCoroutine(std::move(opener), true);
}

engine::Routine PopupManager::OpenFromQueue(bool skipAnimations) {
    // The manager may go away between two frames; the routine then ends without touching it.
    engine::Ref<PopupManager> self(this);
    // The answer of ShouldOpen is used one frame after it was asked, so a frame passes before a
    // popup opens. If only ShouldOpenPopup refuses, the loop asks again each frame; a blacklist
    // refusal joins the panel's event instead and stops the opener.
    for (;;) {
        bool open = ShouldOpen(true);
        co_yield engine::WaitForNextFrame{};
        if (!self.IsAlive()) co_return;
        if (open) break;
    }
    if (ActivePopupView()) co_return;  // its close restarts the opener

    // With animations still running, the routine ends and leaves the entry on the list;
    // OnAllPanelAnimationsFinished starts a new opener with skipAnimations set, so it does not
    // wait for them a second time.
    if (!skipAnimations) {
        PanelManager* panels = Nav::Panel();
        Models::PanelView* panel = panels ? panels->ActivePanelView() : nullptr;
        if (auto* handler = dynamic_cast<Models::IPanelAnimationsHandler*>(panel);
            handler && !handler->IsAnimationsFinished()) {
            handler->AllAnimationsFinished.Remove(this, &PopupManager::OnAllPanelAnimationsFinished);
            handler->AllAnimationsFinished.Add(this, &PopupManager::OnAllPanelAnimationsFinished);
            _animationsWaitedFor = panel;
            co_return;
        }
    }

    // One run takes one entry. The next entry waits until the close of this popup restarts the
    // opener.
    if (std::optional<ViewInfo> entry = _waitStackQueue.Pop()) {
        if (entry->Restore)
            RestoreEntry(*entry);
        else
            OpenEntry(entry->Params);
    } else {
        AllPopupsClosed.Raise();
    }
}

void PopupManager::Register(const std::string& contentType, NavigationType navigationType) {
    Register(std::make_shared<PopupParams>(contentType, navigationType, false));
}

void PopupManager::Register(const std::shared_ptr<PopupParams>& popupToBeOpened) {
    if (!popupToBeOpened) {
        Log.Error("Content Params could NOT be found!");
        return;
    }
    Log.Debug("REGISTER POPUP: " + ParamsText(popupToBeOpened.get()));
    ViewInfo info = ViewInfo::CreateOpenInfo(popupToBeOpened);
    const std::string& type = popupToBeOpened->ContentType;
    // Only types in _noDuplicateList are refused, and both the active popup and the waiting
    // entries count. If A is listed and showing, a second A is discarded; a type not listed may
    // wait several times.
    if (_noDuplicateList.Contains(type) && (CompareActiveContentType(type) || ExistsInQueue(type))) {
        Log.Error("Same content with type " + type + " exists in queue. Discarding...");
        return;
    }
    IncomingPopupScreen.Raise();
    // A popup that may not open now goes to the stack even if Queue was asked for. The change is
    // made on the caller's object, so registering the same parameters again uses the stack too.
    if (IsBlacklisted(popupToBeOpened.get()) || !ShouldOpen(false))
        popupToBeOpened->NavigationType = NavigationType::Stack;
    if (popupToBeOpened->NavigationType == NavigationType::Stack)
        _waitStackQueue.Push(std::move(info));
    else
        _waitStackQueue.Enqueue(std::move(info));
    RestartOpener();
}

// Reuses the parameters the view still holds from its last opening. A view without any gives an
// entry with null Params, which Restore refuses.
PopupManager::ViewInfo PopupManager::CreateRestoreInfo(const std::string& contentType, std::any restoreArgs) {
    PopupView* view = GetPopupView(contentType);
    auto params = view ? std::dynamic_pointer_cast<PopupParams>(view->Params) : nullptr;
    return ViewInfo{std::move(params), true, std::move(restoreArgs)};
}

bool PopupManager::Restore(const std::string& contentType, std::any restoreArgs) {
    ViewInfo info = CreateRestoreInfo(contentType, std::move(restoreArgs));
    if (!info.Params) {
        Log.Error("ATTEMPTED TO RESTORE A POPUP NEVER OPENED BEFORE! THIS IS NOT ALLOWED!");
        return false;
    }
    Log.Debug("REGISTER POPUP FOR RESTORE: " + ParamsText(info.Params.get()));
    IncomingPopupScreen.Raise();
    // A restored popup goes on the stack whatever its NavigationType says.
    _waitStackQueue.Push(std::move(info));
    RestartOpener();
    return true;
}

ContentBase* PopupManager::Open(const std::string& contentType, NavigationType navigationType) {
    return OpenEntry(std::make_shared<PopupParams>(contentType, navigationType, false));
}

ContentBase* PopupManager::OpenEntry(const std::shared_ptr<PopupParams>& params) {
    // A definition of another kind would become the active view and could never report back.
    if (ContentBase* defined = params ? FindDefinition(params->ContentType) : nullptr;
        defined && !dynamic_cast<PopupView*>(defined)) {
        Log.Error("Content type " + params->ContentType + " is not defined as a popup!");
        return nullptr;
    }
    ContentBase* view = Initialize(params);
    if (!view) return nullptr;
    // Set before OpenPopup, so the view finds its order in the parameters while it opens.
    params->SortingOrder = CurrentOrder();
    return static_cast<PopupView*>(view)->OpenPopup(params) ? view : nullptr;
}

// Follows the same steps as OpenEntry, but hands the view the restore arguments in place of the
// parameters.
ContentBase* PopupManager::RestoreEntry(const ViewInfo& info) {
    if (ContentBase* defined = info.Params ? FindDefinition(info.Params->ContentType) : nullptr;
        defined && !dynamic_cast<PopupView*>(defined))
        return nullptr;
    ContentBase* view = Initialize(info.Params);
    if (!view) return nullptr;
    info.Params->SortingOrder = CurrentOrder();
    return static_cast<PopupView*>(view)->RestorePopup(info.RestoreArgs) ? view : nullptr;
}

bool PopupManager::ExistsInQueue(const std::string& contentType) const {
    return std::any_of(_waitStackQueue.begin(), _waitStackQueue.end(),
                       [&](const ViewInfo& e) { return e.Params && e.Params->ContentType == contentType; });
}

void PopupManager::Close(const std::string& contentType) {
    // With A active, closing B only logs a warning and A stays open. With no live view the call
    // goes through, and Close then finds no popup to close.
    if (!ActiveView.IsAlive() || CompareActiveContentType(contentType))
        Close();
    else
        Log.Warning("Popup is NOT active: " + contentType);
}

void PopupManager::Close() {
    Log.Debug("Closing...");
    ContentManagerBase::Close();
    if (PopupView* popup = ActivePopupView()) {
        Log.Warning("Closing active view...", "Close");
        popup->ClosePopup();
    }
}

void PopupManager::CloseNow(const std::string& contentType) {
    if (!ActiveView.IsAlive() || CompareActiveContentType(contentType))
        CloseNow();
    else
        Log.Warning("Popup is NOT active: " + contentType);
}

// Differs from Close only in calling ClosePopupNow on the view.
void PopupManager::CloseNow() {
    Log.Debug("Closing Now!");
    ContentManagerBase::Close();
    if (PopupView* popup = ActivePopupView()) {
        Log.Warning("Closing active view Now!", "Close");
        popup->ClosePopupNow();
    }
}

void PopupManager::CloseButtonClicked() {
    Models::ClosableView::PassClick(ActivePopupView(), Log);
}

PopupView* PopupManager::GetPopupView(const std::string& contentType) {
    ContentBase* view = Definitions().At(contentType).Get();
    if (!view) return nullptr;
    if (auto* popup = dynamic_cast<PopupView*>(view)) return popup;
    throw std::bad_cast();
}

void PopupManager::ContentClosed(bool /*isSuccess*/) {
    ContentManagerBase::ContentClosed(false);
    engine::Ref<PopupManager> self(this);
    // The opener restarts after a fixed update, not inside the close, and by then the manager may
    // be destroyed; hence the reference in place of this.
    CoroutineController::DoAfterFixedUpdate(
        [self] {
            if (PopupManager* manager = self.Get()) manager->RestartOpener();
        },
        std::nullopt, true);
}

// Serves one opening only: it leaves the event before restarting the opener, and a further
// blacklist refusal joins it again.
void PopupManager::PanelOnOpened(std::string /*contentType*/) {
    if (PanelManager* panel = _panelWaitedFor.Get())
        panel->Opening.Remove(this, &PopupManager::PanelOnOpened);
    _panelWaitedFor.Reset();
    RestartOpener();
}

void PopupManager::OnAllPanelAnimationsFinished(bool /*isSkipped*/) {
    if (auto* handler = dynamic_cast<Models::IPanelAnimationsHandler*>(_animationsWaitedFor.Get()))
        handler->AllAnimationsFinished.Remove(this, &PopupManager::OnAllPanelAnimationsFinished);
    _animationsWaitedFor.Reset();
    RestartOpener(true);
}

}  // namespace KestroNavigation
