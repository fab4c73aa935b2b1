#pragma once
// Shared by the fuzz targets: each defines LLVMFuzzerTestOneInput, which libFuzzer drives in the fuzz
// build and replay_main.cpp feeds with every corpus file in the ordinary test build.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzzing {

inline std::string_view Text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// A fresh folder for the process, removed at exit.
std::filesystem::path ScratchFolder(const char* name);

}  // namespace fuzzing
