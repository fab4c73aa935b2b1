/*
 * Stores Detour tile data in a file with a fixed little-endian header and reads it back only if
 * every header field fits. Key hashes the build inputs, FileOf turns the key into a name, and
 * Write and Read must agree on the header layout byte for byte. The key is also kept inside the
 * file, so a renamed bake is refused.
 */
#include "engine/navigation/nav_mesh_bake.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "engine/core/bounded_file.h"
#include "engine/math/vector.h"
#include "engine/physics/project_settings.h"

namespace engine {

namespace {

constexpr char kMagic[8] = {'B', 'N', 'A', 'V', 'B', 'A', 'K', 'E'};
// Raised whenever the way a mesh is built from its source changes, so older bakes stop matching.
constexpr uint32_t kFormat = 1;
// The fields start at bytes 0, 8, 12, 20 and 24, and the tile data at 32; Read uses these offsets
// as plain numbers, so a changed field must be changed there too.
constexpr size_t kHeader = sizeof kMagic + 4 + 8 + 4 + 8;  // magic, format, key, size, checksum
constexpr size_t kMaxBake = 16 * 1024 * 1024;

// FNV-1a over little-endian words, so a key is the same on every machine that builds the same mesh.
struct Hash {
    uint64_t h = 14695981039346656037ull;
    void Byte(uint8_t b) { h = (h ^ b) * 1099511628211ull; }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) Byte(uint8_t(v >> (8 * i)));
    }
    // Hashes the bit pattern, so 0.0 and -0.0 give different keys although they compare equal.
    void F32(float f) { U32(std::bit_cast<uint32_t>(f)); }
};

uint64_t Checksum(const unsigned char* data, size_t size) {
    Hash h;
    for (size_t i = 0; i < size; ++i) h.Byte(data[i]);
    return h.h;
}

// Lowest byte first: 0x0102 in 4 bytes is written as 02 01 00 00.
void PutLE(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char(uint8_t(v >> (8 * i))));
}

// The caller must have checked that the bytes exist. The cast to uint8_t keeps a char of 0x80 or
// more from sign-extending over the higher bytes.
uint64_t GetLE(const std::string& in, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(uint8_t(in[at + size_t(i)])) << (8 * i);
    return v;
}

}  // namespace

// The order of the triangles counts: the same geometry collected in another order gets another
// key.
uint64_t NavMeshBake::Key(const std::vector<Vector3>& triangles, const std::vector<bool>& walkable,
                          const NavigationSettings& s) {
    Hash h;
    h.U32(kFormat);
    for (float f : {s.agentRadius, s.agentHeight, s.agentClimb, s.agentMaxSlope, s.cellSize, s.cellHeight})
        h.F32(f);
    h.U32(uint32_t(s.walkableLayers));
    // This is the number of corners, so two triangles hash as 6.
    h.U32(uint32_t(triangles.size()));
    for (const Vector3& v : triangles) {
        h.F32(v.x);
        h.F32(v.y);
        h.F32(v.z);
    }
    for (bool w : walkable) h.Byte(w ? 1 : 0);
    return h.h;
}

std::filesystem::path NavMeshBake::FileOf(const std::filesystem::path& folder, uint64_t key) {
    char name[32];
    // Zero padding keeps names at one length: key 255 becomes 00000000000000ff.navmesh, 24
    // characters and well within the buffer.
    std::snprintf(name, sizeof name, "%016llx.navmesh", static_cast<unsigned long long>(key));
    return folder / name;
}

std::optional<std::vector<unsigned char>> NavMeshBake::Read(const std::filesystem::path& file, uint64_t key,
                                                            std::string& error) {
    // An empty error with no result means a missing file, so an old message must not linger.
    error.clear();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    auto text = ReadBoundedFile(file, kHeader + kMaxBake, error);
    if (!text) return std::nullopt;
    auto refuse = [&](const char* why) {
        error = file.string() + ": " + why;
        return std::nullopt;
    };
    // The length is tested first, because the fixed offsets read below lie within the header.
    if (text->size() < kHeader || std::memcmp(text->data(), kMagic, sizeof kMagic) != 0)
        return refuse("not a navigation mesh bake");
    if (GetLE(*text, 8, 4) != kFormat) return refuse("a bake of another format");
    if (GetLE(*text, 12, 8) != key) return refuse("baked from other geometry than its name says");
    uint64_t size = GetLE(*text, 20, 4);
    // The size must match exactly, which also keeps the checksum within the text: a size of 100
    // needs a file of 132 bytes.
    if (size == 0 || text->size() != kHeader + size) return refuse("cut short or overlong");
    const auto* data = reinterpret_cast<const unsigned char*>(text->data() + kHeader);
    if (Checksum(data, size) != GetLE(*text, 24, 8)) return refuse("damaged (its checksum does not match)");
    return std::vector<unsigned char>(data, data + size);
}

bool NavMeshBake::Write(const std::filesystem::path& file, uint64_t key, const unsigned char* data, int size,
                        std::string& error) {
    std::string out(kMagic, sizeof kMagic);
    PutLE(out, kFormat, 4);
    PutLE(out, key, 8);
    PutLE(out, uint64_t(size), 4);
    PutLE(out, Checksum(data, size_t(size)), 8);
    out.append(reinterpret_cast<const char*>(data), size_t(size));
    std::filesystem::path temp = file;
    // The temporary file sits beside the target, so the rename stays on one file system.
    temp += ".part";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f.write(out.data(), std::streamsize(out.size()));
        // Closing flushes the buffer, so a full disk shows up in the test that follows.
        f.close();
        if (!f) {
            error = temp.string() + ": cannot be written";
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        // The message is taken before remove reuses ec.
        error = file.string() + ": " + ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace engine
