#pragma once
// Level progress reported to the GM server; KesGm::PlayerProgress. Each level is a step named "L" and the
// level in three digits (L001, L002, ...); the tracker keeps its own level counter under
// "gmProgressLevel", which moves on when a level is won (status 1) or counted anyway (status 2). A stopped
// step becomes a record merged with the unsent ones of the same step and result and sent; records the
// server has not accepted stay in the preference store and are sent again, at the latest every 10 s of
// real time and at the next launch. With persistent progress the running steps survive a restart too.
// Each batch that goes out carries a key, kept with its records until it is delivered, so that a server
// whose answer was lost stores the resent batch once; records finished meanwhile wait behind it.
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/routines/routine.h"
#include "framework/gm/payloads/player_progress.h"
#include "framework/utils/kes_log.h"
#include "framework/utils/serializable_dictionary.h"

namespace KestroGM {

class KesGmPlayerProgress {
public:
    using ProgressDictionary =
        KestroUtils::SerializableDictionary::SerializableDictionary<std::string, PlayerProgress>;

    struct PlayerProgressCollection {
        std::vector<PlayerProgress> ProgressList;
        /// {"ProgressList":[{"stepName":...,"stepCount":...,"stepDuration":...,"status":...},...]}
        std::string ToJson() const;
    };

    static constexpr const char* PlayerProgressKey = "gmPlayerProgress";
    static constexpr const char* NonFinalizedPlayerProgressKey = "gmNonFinalizedPlayerProgress";
    static constexpr const char* RetryCoroutineKey = "gmRetrySendProgress";
    static constexpr const char* SendCoroutineKey = "gmSendProgress";
    static constexpr const char* GameStartKey = "gmProgressGameStart";
    static constexpr const char* ProgressLevel = "gmProgressLevel";
    static constexpr const char* GameStartStepName = "GameStart";
    /// The key of the batch stored under PlayerProgressKey once it went out.
    static constexpr const char* BatchKeyKey = "gmPlayerProgressBatchKey";
    /// Records finished while a keyed batch is out: they go in the next batch.
    static constexpr const char* WaitingPlayerProgressKey = "gmWaitingPlayerProgress";
    static constexpr const char* BatchCountKey = "gmProgressBatchCount";
    /// The form field of the batch key; a server that does not know it ignores it.
    static constexpr const char* BatchKeyField = "batchKey";
    static constexpr float RetryInterval = 10.0f;
    static constexpr int RequestTimeoutInSeconds = 30;

    explicit KesGmPlayerProgress(bool persistentProgressEnabled);
    ~KesGmPlayerProgress() = default;
    KesGmPlayerProgress(const KesGmPlayerProgress&) = delete;
    KesGmPlayerProgress& operator=(const KesGmPlayerProgress&) = delete;

    /// Starts the step of the stored level counter.
    void StartProgress();
    /// Starts the step "L" + level in three digits; a level below 1 is refused (logged).
    void StartProgress(int level);
    void PauseProgress();
    void PauseProgress(int level);
    void ResumeProgress();
    void ResumeProgress(int level);
    /// Stops the step of the stored level counter: status 0 failed, 1 succeeded, 2 failed but counted.
    void StopProgress(int status);
    void StopProgress(int level, int status);

    /// Sends every finished record not yet accepted (one send at a time).
    void SendProgress();
    /// What the boot controller's pause and focus events do.
    void PauseAll();
    void ResumeAll();

    /// The tracker's level counter, 1 until a level was won.
    int Level() const;
    /// "L" + the level in at least three digits.
    static std::string StepName(int level);
    bool IsRunning(const std::string& stepName) const;
    bool IsPersistent() const { return _isPersistent; }
    const ProgressDictionary& RunningSteps() const { return _nonFinalizedProgressDictionary; }
    const ProgressDictionary& FinalizedRecords() const { return _finalizedPlayerProgressDictionary; }
    const std::vector<PlayerProgress>& WaitingRecords() const { return _waitingToBeSentProgressList; }
    /// The key of the batch out and not yet delivered; empty when none is.
    const std::string& BatchKey() const { return _batchKey; }

    KestroLog::KesLog Log{"KesGm", KestroLog::DebugLevels::Debug};

private:
    static KesGmPlayerProgress* Current();
    engine::Routine SendProgressRoutine(std::string collectionJson);
    void StartStep(const std::string& name);
    void StopStep(const std::string& name, int status);
    PlayerProgress* FindRunning(const std::string& name, const char* prefix);
    void SendRecord(const PlayerProgress& record);
    static void MergeInto(ProgressDictionary& dictionary, const PlayerProgress& record);
    /// Writes what is not yet accepted (the records in flight and those waiting behind them) to the store.
    void StoreFinalized();
    std::string NewBatchKey();
    /// The batch is done with (delivered or refused): what waited behind it becomes the next one.
    void EndBatch();
    void StoreRunning();
    bool GameStartTracked() const;

    ProgressDictionary _nonFinalizedProgressDictionary;
    ProgressDictionary _finalizedPlayerProgressDictionary;
    std::vector<PlayerProgress> _waitingToBeSentProgressList;
    bool _isTrackProgressActive = false;
    bool _isPersistent = false;
    bool _sendAfterInitializedRegistered = false;
    std::string _batchKey;
    PlayerProgressCollection _playerProgressCollection;
    engine::ScopedConnection _pauseConnection;
    engine::ScopedConnection _focusConnection;
};

}  // namespace KestroGM
