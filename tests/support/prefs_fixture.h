#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "engine/prefs/preference_store.h"
#include "engine/prefs/preferences.h"
#include "support/runtime_fixture.h"
#include "support/temp_dir.h"

namespace testing_support {

/// A runtime plus a preference store in a fresh temporary folder.
class PrefsRuntimeTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        dir = MakeTempDir("bumpa-test");
        ASSERT_FALSE(dir.empty());
        file = dir / engine::Preferences::kFileName;
        engine::Preferences::Open(file);
    }
    void TearDown() override {
        RuntimeTest::TearDown();
        engine::Preferences::Close();
        std::filesystem::remove_all(dir);
    }
    /// What a fresh process would read from the file now: only what was saved.
    std::unique_ptr<engine::PreferenceStore> OnDisk() const {
        return std::make_unique<engine::PreferenceStore>(file);
    }
    /// A new launch: the old runtime (and its routines) gone, the store reopened from the file.
    void Relaunch() {
        runtime.reset();
        engine::Preferences::Close();
        engine::Preferences::Open(file);
        runtime = std::make_unique<engine::Runtime>();
    }

    std::filesystem::path dir;
    std::filesystem::path file;
};

}  // namespace testing_support
