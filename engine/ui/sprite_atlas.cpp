/*
 * Turns an atlas index into named sprites in two stages. Load reads the index, checks it against
 * the picture's header and leaves the registry a closure holding the still encoded picture. Cut
 * runs from that closure, inside SpriteRegistry::Find, and registers the pixels of each rectangle.
 * Both stages build names with SpriteName; if they differed, the registry would drop the names
 * left waiting.
 */
#include "engine/ui/sprite_atlas.h"

#include <stb_image.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/core/bounded_file.h"
#include "engine/core/json_depth.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "engine/ui/sprite.h"

namespace engine {

namespace {

// "flags/flags" gives "flags", and a path without a slash gives an empty view. The result points
// into the argument and lives no longer than it.
std::string_view Folder(std::string_view indexPath) {
    size_t slash = indexPath.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : indexPath.substr(0, slash);
}

// The result is false every time, so a bool function can log and fail in one statement; Load
// discards it and returns an empty list.
bool Fail(std::string_view indexPath, const std::string& why) {
    Log::Error("Sprite atlas " + std::string(indexPath) + ": " + why);
    return false;
}

// The picture is named like a resource, with its file extension, and stays inside the assets folder.
bool PictureFile(const std::string& name, std::filesystem::path& file, std::string& error) {
    std::filesystem::path rel(name);
    bool climbs = false;
    // Whole path parts are compared, so "a/../b.png" is refused although it stays inside, while
    // "a..b.png" passes.
    for (auto& part : rel) climbs |= part == "..";
    if (name.empty() || rel.is_absolute() || climbs) {
        error = "'" + name + "' is not a picture under the assets folder";
        return false;
    }
    file = Resources::AssetsDirectory() / rel;
    return true;
}

struct Rect {
    int x, y, w, h;
};

// Fractions such as 1.5 are refused, not rounded. x and y may be 0, but an empty width or height
// is an error.
bool ReadRect(const nlohmann::json& j, Rect& r) {
    if (!j.is_array() || j.size() != 4) return false;
    for (auto& v : j)
        if (!v.is_number_integer()) return false;
    r = {j[0].get<int>(), j[1].get<int>(), j[2].get<int>(), j[3].get<int>()};
    return r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0;
}

// Decodes the sheet and registers each sprite's pixels; false (logged) when the picture is broken.
bool Cut(const std::string& indexPath, const std::string& image, const std::string& encoded,
         const std::vector<std::pair<std::string, Rect>>& sprites) {
    int w = 0, h = 0, n = 0;
    // The last argument asks for four channels whatever the file holds, so the offsets below can
    // count four bytes a pixel; n only receives the file's own channel count.
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(encoded.data()),
                                            static_cast<int>(encoded.size()), &w, &h, &n, 4);
    if (!pixels) return Fail(indexPath, "cannot decode the picture " + image);
    // Every rectangle is checked before the first one is registered, so a bad one leaves no
    // half-registered sheet. The sums are 64-bit because x + w can exceed an int.
    for (auto& [key, r] : sprites)
        if (int64_t{r.x} + r.w > w || int64_t{r.y} + r.h > h) {
            stbi_image_free(pixels);
            return Fail(indexPath, "sprite '" + key + "' lies outside the picture");
        }
    for (auto& [key, r] : sprites) {
        SpritePixels cut;
        cut.width = r.w;
        cut.height = r.h;
        cut.rgba.resize(size_t(r.w) * size_t(r.h) * 4);
        for (int row = 0; row < r.h; ++row) {
            // In a sheet 100 pixels wide, row 3 of a sprite at x 10, y 20 starts at pixel 23 * 100
            // + 10 = 2310, which is byte 9240.
            const stbi_uc* from = pixels + (size_t(r.y + row) * size_t(w) + size_t(r.x)) * 4;
            std::copy(from, from + size_t(r.w) * 4, cut.rgba.begin() + size_t(row) * size_t(r.w) * 4);
        }
        SpriteRegistry::Register(SpriteAtlas::SpriteName(indexPath, key), std::move(cut));
    }
    stbi_image_free(pixels);
    return true;
}

}  // namespace

std::string SpriteAtlas::SpriteName(std::string_view indexPath, std::string_view key) {
    std::string_view folder = Folder(indexPath);
    // Without a folder the key stands alone, with no leading slash.
    return folder.empty() ? std::string(key) : std::string(folder) + "/" + std::string(key);
}

std::vector<std::string> SpriteAtlas::Load(std::string_view indexPath) {
    std::filesystem::path file;
    std::string error;
    if (!Resources::FindFile(indexPath, file, error))
        return Fail(indexPath, error), std::vector<std::string>{};

    auto text = ReadBoundedFile(file, file_limits::kDataFile, error);
    if (!text) return Fail(indexPath, "the index cannot be read (" + error + ")"), std::vector<std::string>{};
    // Measured on the raw text, so an index nested too deep is turned away before the parser
    // builds anything from it.
    if (JsonNestingDepth(*text) > kMaxJsonDepth)
        return Fail(indexPath, "the index is nested too deep to be an atlas index"),
               std::vector<std::string>{};
    // With exceptions off, broken JSON comes back as a discarded value, which the next line tests.
    nlohmann::json index = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (index.is_discarded())
        return Fail(indexPath, "the index cannot be parsed as JSON"), std::vector<std::string>{};
    if (!index.is_object() || !index.contains("image") || !index["image"].is_string() ||
        !index.contains("sprites") || !index["sprites"].is_object()) {
        Fail(indexPath, "expected {\"image\": \"...\", \"sprites\": {...}}");
        return {};
    }

    std::vector<std::pair<std::string, Rect>> sprites;
    // A JSON object is walked in key order, which is what makes the returned keys sorted. One bad
    // entry rejects the whole index.
    for (auto& [key, value] : index["sprites"].items()) {
        Rect r{};
        if (key.empty() || !ReadRect(value, r)) {
            Fail(indexPath, "sprite '" + key + "': expected [x, y, width, height] in pixels");
            return {};
        }
        sprites.emplace_back(key, r);
    }
    std::vector<std::string> keys;
    for (auto& [key, r] : sprites) keys.push_back(key);
    // The names are registered as a group, so asking for the first is enough. If a later decode
    // failed, the registry has dropped them and this call registers them anew. An index without
    // sprites goes on to the picture checks.
    if (!sprites.empty() && SpriteRegistry::Has(SpriteName(indexPath, sprites.front().first))) return keys;

    const std::string image = index["image"].get<std::string>();
    std::filesystem::path picture;
    if (!PictureFile(image, picture, error)) {
        Fail(indexPath, error);
        return {};
    }
    auto encoded = ReadBoundedFile(picture, file_limits::kPicture, error);
    if (!encoded) {
        Fail(indexPath, "cannot read the picture " + image + " (" + error + ")");
        return {};
    }
    // The header is enough to check the rectangles; the pixels are decoded when a sprite is first drawn.
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(encoded->data()),
                               static_cast<int>(encoded->size()), &w, &h, &n)) {
        Fail(indexPath, "cannot decode the picture " + image);
        return {};
    }
    // The same test as in Cut, made here so that a wrong rectangle is reported at load and not at
    // the first drawing.
    for (auto& [key, r] : sprites)
        if (int64_t{r.x} + r.w > w || int64_t{r.y} + r.h > h) {
            Fail(indexPath, "sprite '" + key + "' lies outside the picture");
            return {};
        }
    std::vector<std::string> names;
    for (auto& [key, r] : sprites) names.push_back(SpriteName(indexPath, key));
    // Everything is captured by value because the closure outlives this call. The encoded bytes
    // sit behind a shared pointer, so copying the closure doesn't copy the picture; they are freed
    // when the last holder lets go of it.
    SpriteRegistry::RegisterDeferred(names, [path = std::string(indexPath), image, sprites,
                                             bytes = std::make_shared<std::string>(std::move(*encoded))] {
        Cut(path, image, *bytes, sprites);
    });
    return keys;
}

}  // namespace engine
