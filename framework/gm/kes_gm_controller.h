/*
 * Provides the concrete component type that a scene can hold: each engine callback is forwarded to
 * the base, and only the log name differs.
 */
#pragma once
// The game's boot controller component; all behaviour is the base's.
#include "engine/scene/component.h"
#include "framework/gm/kes_gm_controller_base.h"

namespace KestroGames {

class KesGmController final : public KestroGM::KesGmControllerBase {
public:
    BUMPA_COMPONENT(KesGmController)

    void OnAwake() override { KesGmControllerBase::OnAwake(); }
    void OnApplicationPause(bool pauseStatus) override {
        KesGmControllerBase::OnApplicationPause(pauseStatus);
    }
    void OnApplicationFocus(bool hasFocus) override { KesGmControllerBase::OnApplicationFocus(hasFocus); }
    void OnQualitySettingsApplied(int qualitySetting) override {
        KesGmControllerBase::OnQualitySettingsApplied(qualitySetting);
    }

protected:
    // OnAwake in the base rebuilds its log with this virtual name; until then, log lines carry the
    // base's name.
    const char* LogName() const override { return "KesGmController"; }
};

}  // namespace KestroGames
