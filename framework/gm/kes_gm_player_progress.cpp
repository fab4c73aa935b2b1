/*
 * Times the player's steps and delivers the finished ones to the server in batches that survive a
 * restart. StartStep opens a running record; StopStep finalises it and passes it to SendRecord,
 * which adds it to the open batch or, if that batch may already have left, to a waiting list. A
 * non-empty _batchKey marks a batch that must no longer change. SendProgressRoutine sends it, then
 * either keeps it for a retry or calls EndBatch, which makes the waiting records the next batch.
 * Changes to these lists are followed by a store to preferences, so memory and storage agree.
 */
#include "framework/gm/kes_gm_player_progress.h"
#include <chrono>
#include <climits>

#include <fmt/format.h>

#include "engine/prefs/preferences.h"
#include "framework/gm/kes_gm.h"
#include "framework/gm/kes_gm_controller_base.h"
#include "framework/gm/kes_gm_request.h"
#include "framework/routines/coroutine_controller.h"

namespace KestroGM {

using engine::Preferences;
using KestroCoroutine::CoroutineController;

namespace {

constexpr const char* kLevelTooLow = "Level can NOT be lower than 1!";
constexpr const char* kStatusOptions =
    "Stop progress could not be initiated. Please send one of the following options as status parameter:\n"
    "- 0: Player failed the level.\n- 1: Player succeeded the level.\n"
    "- 2: Player failed the level, but still increase the player's level in GM.";

// An empty dictionary removes its key, so Load later reports that nothing is there. Nothing is
// saved here; the caller calls Preferences::Save once after all its changes.
void Store(const char* key, KesGmPlayerProgress::ProgressDictionary dictionary) {
    if (dictionary.Count() == 0) {
        Preferences::DeleteKey(key);
    } else {
        Preferences::SetString(key, dictionary.ToJson().dump());
    }
}

// False covers a missing key, text that does not parse and JSON that the dictionary rejects, so
// callers treat damaged data like no data.
bool Load(const char* key, KesGmPlayerProgress::ProgressDictionary& into) {
    if (!Preferences::HasKey(key)) return false;
    auto json = KesJson::TryParse(Preferences::GetString(key));
    return json && into.FromJson(*json);
}

}  // namespace

// SendProgressRoutine cuts the wrapper off this text by searching for the list's name with its
// colon. The name, the compact dump and the single member therefore have to stay in step with that
// code.
std::string KesGmPlayerProgress::PlayerProgressCollection::ToJson() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const PlayerProgress& progress : ProgressList) list.push_back(progress);
    nlohmann::ordered_json collection;
    collection["ProgressList"] = std::move(list);
    return collection.dump();
}

// Deferred callbacks ask for the instance here instead of capturing `this`, because the client may
// have been reset by the time they run.
KesGmPlayerProgress* KesGmPlayerProgress::Current() {
    return KesGm::PlayerProgress();
}

KesGmPlayerProgress::KesGmPlayerProgress(bool persistentProgressEnabled)
    : _isPersistent(persistentProgressEnabled) {
    // The handshake's settings decide whether the server wants progress at all; the constructor's handler
    // runs before any send waiting for the same moment.
    KesGm::DoAfterInitialized([](const Json&, const KesGmGameSettings& settings) {
        if (auto* self = Current()) self->_isTrackProgressActive = settings.TrackProgress();
    });
    auto& pause = KesGmControllerBase::PauseStateChanged();
    // Pause and focus lead to the same two methods, so one switch to the background can call
    // PauseAll twice.
    _pauseConnection = engine::ScopedConnection(
        pause, pause.Add([this](bool paused) { paused ? PauseAll() : ResumeAll(); }));
    auto& focus = KesGmControllerBase::FocusStateChanged();
    _focusConnection = engine::ScopedConnection(
        focus, focus.Add([this](bool focused) { focused ? ResumeAll() : PauseAll(); }));
    // Until the first level has been started, each launch opens this step again; StartProgress
    // closes it.
    if (!GameStartTracked()) StartStep(GameStartStepName);
    if (Load(PlayerProgressKey, _finalizedPlayerProgressDictionary)) {
        _batchKey = Preferences::GetString(BatchKeyKey);
        ProgressDictionary waiting;
        // Records are stored apart as waiting only while a batch key exists. With a key the same
        // batch is sent again under it and the waiting ones stay behind it.
        if (!_batchKey.empty() && Load(WaitingPlayerProgressKey, waiting))
            _waitingToBeSentProgressList = waiting.Values();
        // The handshake may still be pending here; the routine then registers itself to send
        // later.
        SendProgress();
    }
    if (_isPersistent) Load(NonFinalizedPlayerProgressKey, _nonFinalizedProgressDictionary);
}

// Pads to three digits and lets longer numbers grow: 7 gives L007 and 1234 gives L1234. StopStep
// looks for the capital L before it raises the level.
std::string KesGmPlayerProgress::StepName(int level) {
    return fmt::format("L{:03}", level);
}

int KesGmPlayerProgress::Level() const {
    return Preferences::GetInt(ProgressLevel, 1);
}

bool KesGmPlayerProgress::GameStartTracked() const {
    return Preferences::GetInt(GameStartKey, 0) == 1;
}

bool KesGmPlayerProgress::IsRunning(const std::string& stepName) const {
    return _nonFinalizedProgressDictionary.ContainsKey(stepName);
}

void KesGmPlayerProgress::StartProgress() {
    StartProgress(Level());
}

void KesGmPlayerProgress::StartProgress(int level) {
    if (level <= 0) {
        Log.Error(kLevelTooLow);
        return;
    }
    // Runs once per installation: the first level start ends the game start step as a success, and
    // the stored flag keeps both from happening again.
    if (!GameStartTracked()) {
        Preferences::SetInt(GameStartKey, 1);
        StopStep(GameStartStepName, 1);
    }
    StartStep(StepName(level));
}

void KesGmPlayerProgress::PauseProgress() {
    PauseProgress(Level());
}

void KesGmPlayerProgress::PauseProgress(int level) {
    if (level <= 0) {
        Log.Error(kLevelTooLow);
        return;
    }
    if (PlayerProgress* step = FindRunning(StepName(level), "PauseProgress")) step->Pause();
}

void KesGmPlayerProgress::ResumeProgress() {
    ResumeProgress(Level());
}

void KesGmPlayerProgress::ResumeProgress(int level) {
    if (level <= 0) {
        Log.Error(kLevelTooLow);
        return;
    }
    if (PlayerProgress* step = FindRunning(StepName(level), "ResumeProgress")) step->Resume();
}

void KesGmPlayerProgress::StopProgress(int status) {
    // The level is read before the step stops, since a success raises the stored counter.
    StopProgress(Level(), status);
}

void KesGmPlayerProgress::StopProgress(int level, int status) {
    if (status < 0 || status > 2) {
        Log.Error(kStatusOptions);
        return;
    }
    if (level <= 0) {
        Log.Error(kLevelTooLow);
        return;
    }
    StopStep(StepName(level), status);
}

// A missing step is logged under two prefixes and returned as null, which callers take as nothing
// to do. The pointer leads into the dictionary and must not be used after the entry is removed.
PlayerProgress* KesGmPlayerProgress::FindRunning(const std::string& name, const char* prefix) {
    auto it = _nonFinalizedProgressDictionary.Dictionary().find(name);
    if (it != _nonFinalizedProgressDictionary.Dictionary().end())
        return &_nonFinalizedProgressDictionary[name];
    std::string missing = "Player progress with key " + name + " does NOT exist!";
    Log.Error(missing, "GetNonFinalizedProgress");
    Log.Error(missing, prefix);
    return nullptr;
}

void KesGmPlayerProgress::StartStep(const std::string& name) {
    PlayerProgress progress(name);
    Log.Debug("Progress Started: " + name);
    if (!_nonFinalizedProgressDictionary.ContainsKey(name)) {
        _nonFinalizedProgressDictionary.Add(name, std::move(progress));
    } else if (_isPersistent) {
        // A persistent step may have been restored from an earlier run, so starting it again
        // continues it instead of replacing its time.
        _nonFinalizedProgressDictionary[name].Resume();
    } else {
        Log.Error("Same progress with key: " + name + "is ALREADY being tracked!");
    }
}

void KesGmPlayerProgress::StopStep(const std::string& name, int status) {
    PlayerProgress* step = FindRunning(name, "StopProgress");
    if (!step) return;
    Log.Debug(fmt::format("Progress Stopped.Name:{} Status:{}", name, status));
    // Status 2 is recorded as a failure but still raises the level: at level 4 the record gets 0
    // and the counter becomes 5.
    step->Finalize(status == 1 ? 1 : 0);
    // Copied because Remove destroys the entry that step points to.
    PlayerProgress record = *step;
    _nonFinalizedProgressDictionary.Remove(name);
    // A finished step must not come back as a running one after a restart.
    if (_isPersistent) StoreRunning();
    // A stored counter at its top stays there rather than wrapping to a negative level.
    if ((status == 1 || status == 2) && name.find('L') != std::string::npos && Level() < INT_MAX)
        Preferences::SetInt(ProgressLevel, Level() + 1);
    // Both ways through SendRecord call StoreFinalized, whose save also writes out the raised
    // level.
    SendRecord(record);
}

// Keeps one record per key: a second attempt at the same level is merged into the first.
void KesGmPlayerProgress::MergeInto(ProgressDictionary& dictionary, const PlayerProgress& record) {
    if (dictionary.ContainsKey(record.Key())) {
        dictionary[record.Key()].Merge(record);
    } else {
        dictionary.Add(record.Key(), record);
    }
}

void KesGmPlayerProgress::SendRecord(const PlayerProgress& record) {
    // A batch resent under its key must hold what it held the first time.
    if (CoroutineController::IsCoroutineRunning(SendCoroutineKey) || !_batchKey.empty()) {
        // A list keeps repeated keys as separate entries; they are merged when they are stored or
        // when they become the next batch.
        _waitingToBeSentProgressList.push_back(record);
        StoreFinalized();
        return;
    }
    MergeInto(_finalizedPlayerProgressDictionary, record);
    // Stored before it leaves: a process killed during the send still has it at the next launch.
    StoreFinalized();
    SendProgress();
}

void KesGmPlayerProgress::SendProgress() {
    _playerProgressCollection.ProgressList = _finalizedPlayerProgressDictionary.Values();
    if (_playerProgressCollection.ProgressList.empty()) {
        Log.Error("PlayerProgressCollection is EMPTY", "SendProgress");
        return;
    }
    // The send in flight sends what is left when it ends, so a retry that comes meanwhile has nothing to do.
    if (CoroutineController::IsCoroutineRunning(SendCoroutineKey)) return;
    // The text is fixed here and passed by value. Records that finish during the send go to the
    // waiting list, so the text and the batch stay equal. The key is what the running check finds.
    CoroutineController::StartCoroutine(SendProgressRoutine(_playerProgressCollection.ToJson()),
                                        SendCoroutineKey, false);
}

void KesGmPlayerProgress::PauseAll() {
    if (_isPersistent) {
        // Durations are taken and stored on the way to the background, as the system may end the
        // process there without another call.
        for (auto& [name, step] : _nonFinalizedProgressDictionary) step.SaveDuration();
        StoreRunning();
    }
    for (auto& [name, step] : _nonFinalizedProgressDictionary) step.Pause();
}

void KesGmPlayerProgress::ResumeAll() {
    for (auto& [name, step] : _nonFinalizedProgressDictionary) step.Resume();
}

// Two layouts are possible: without a batch key one merged dictionary, with a key the batch, its
// key and the waiting records apart. The unused keys are deleted, so a restart cannot mix the two.
void KesGmPlayerProgress::StoreFinalized() {
    ProgressDictionary waiting;
    for (const PlayerProgress& record : _waitingToBeSentProgressList) MergeInto(waiting, record);
    if (_batchKey.empty()) {
        // Nothing went out yet: the records waiting and the batch can still become one.
        ProgressDictionary unsent = _finalizedPlayerProgressDictionary;
        for (const auto& [key, record] : waiting) MergeInto(unsent, record);
        Store(PlayerProgressKey, std::move(unsent));
        Preferences::DeleteKey(BatchKeyKey);
        Preferences::DeleteKey(WaitingPlayerProgressKey);
    } else {
        Store(PlayerProgressKey, _finalizedPlayerProgressDictionary);
        Preferences::SetString(BatchKeyKey, _batchKey);
        Store(WaitingPlayerProgressKey, std::move(waiting));
    }
    Preferences::Save();
}

std::string KesGmPlayerProgress::NewBatchKey() {
    // The counter is stored, so two batches in the same second, or after the clock was set back,
    // still get different keys. Player p at second 500 with count 12 gives p_500_12. The caller's
    // StoreFinalized saves the counter.
    int64_t count = Preferences::GetInt64(BatchCountKey, 0) + 1;
    Preferences::SetInt64(BatchCountKey, count);
    auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(KesGm::ServerTimeNow().time_since_epoch()).count();
    return fmt::format("{}_{}_{}", KesGm::PlayerId(), seconds, count);
}

// Clearing the key opens the new batch for further records. Only memory changes here, so
// StoreFinalized has to follow.
void KesGmPlayerProgress::EndBatch() {
    _finalizedPlayerProgressDictionary.Clear();
    _batchKey.clear();
    for (const PlayerProgress& record : _waitingToBeSentProgressList) {
        Log.Debug("Adding Waiting Progress: " + record.Key() + " to Finalized Dictionary");
        MergeInto(_finalizedPlayerProgressDictionary, record);
    }
    _waitingToBeSentProgressList.clear();
}

void KesGmPlayerProgress::StoreRunning() {
    Store(NonFinalizedPlayerProgressKey, _nonFinalizedProgressDictionary);
    Preferences::Save();
}

engine::Routine KesGmPlayerProgress::SendProgressRoutine(std::string collectionJson) {
    if (!KesGm::IsInitialized()) {
        Log.Error("KesGm is NOT Initialized yet!");
        // Without this flag each send attempted before the handshake would add another handler.
        // The handler clears it before sending, so a later attempt can register again.
        if (!_sendAfterInitializedRegistered) {
            _sendAfterInitializedRegistered = true;
            KesGm::DoAfterInitialized([] {
                if (auto* self = Current()) {
                    self->_sendAfterInitializedRegistered = false;
                    self->SendProgress();
                }
            });
        }
        StoreFinalized();
        co_return;
    }
    // Everything is dropped, in memory and in storage, including running steps; a later
    // StopProgress for one of them finds nothing to stop.
    if (!_isTrackProgressActive) {
        Log.Error("Player Progress is disabled in GM. Please enable it.");
        _waitingToBeSentProgressList.clear();
        _finalizedPlayerProgressDictionary.Clear();
        _nonFinalizedProgressDictionary.Clear();
        _batchKey.clear();
        Preferences::DeleteKey(PlayerProgressKey);
        Preferences::DeleteKey(BatchKeyKey);
        Preferences::DeleteKey(WaitingPlayerProgressKey);
        if (_isPersistent) Preferences::DeleteKey(NonFinalizedPlayerProgressKey);
        Preferences::Save();
        co_return;
    }

    // The request carries the bare array of the collection's records.
    std::string array = collectionJson;
    static constexpr std::string_view kListName = "\"ProgressList\":";
    // {"ProgressList":[a,b]} becomes {[a,b]}, and removing the outer braces leaves [a,b]. The
    // wrapper's name comes first in the text, so the first match is the right one.
    if (size_t at = array.find(kListName); at != std::string::npos) array.erase(at, kListName.size());
    array = array.size() >= 2 ? array.substr(1, array.size() - 2) : std::string("[]");

    // A retry finds the key already set and sends the same records under it.
    if (_batchKey.empty()) {
        _batchKey = NewBatchKey();
        StoreFinalized();  // the key is kept with its records before they leave
    }
    engine::WebForm form = KesGmRequest::PlayerForm();
    form.AddField("progress", array);
    form.AddField(BatchKeyField, _batchKey);
    Log.Debug("Sending UpdatePlayerProgress request");
    KesGmRequest request("/updatePlayerProgress", form,
                         {.timeout = RequestTimeoutInSeconds, .chunkedTransfer = false});
    co_yield request.SendAndWait();
    // The object may be gone after the wait. Only the pointer is compared, and no member is read
    // before this check.
    if (Current() != this) co_return;

    std::optional<Json> result;
    request.ServerResult(result);
    long status = request.ResponseCode();
    // A readable answer with 200 counts as delivered unless it says the records were not stored. A
    // readable 400 is dropped; a 503 or no readable answer goes again.
    bool delivered = result && !KesGmRequest::SaysNotStored(*result) && status == 200;
    // Without a readable answer, with -1 or with a server fault the records may not have been stored, and
    // the same batch goes again. A readable refusal of another kind will not change on a resend, so the
    // batch is dropped rather than hold back every record after it.
    bool retry = !result || KesGmRequest::SaysNotStored(*result) || status >= 500;
    if (!delivered) Log.Error(request.Rejection("UpdatePlayerProgress"));
    if (retry) {
        KesGmRequest::RetryLater(
            &Current, RetryInterval, [](KesGmPlayerProgress& self) { self.SendProgress(); },
            std::string(RetryCoroutineKey), true);
        // The batch key stays set, so records finished before the retry wait behind this batch
        // instead of changing it.
        StoreFinalized();
        co_return;
    }
    if (!delivered) {
        std::string dropped;
        for (const auto& [key, record] : _finalizedPlayerProgressDictionary)
            dropped += (dropped.empty() ? "" : ", ") + key;
        Log.Error("Progress records the server refused are dropped: " + dropped);
    }
    if (_isPersistent) StoreRunning();
    EndBatch();
    StoreFinalized();
    if (_finalizedPlayerProgressDictionary.Count() > 0) {
        // The next batch starts after this routine has ended, because SendProgress returns early
        // while a send is running under the same key.
        CoroutineController::DoAfterFixedUpdate([] {
            if (auto* self = Current()) self->SendProgress();
        });
    }
}

}  // namespace KestroGM
