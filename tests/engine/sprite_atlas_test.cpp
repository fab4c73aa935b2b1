/*
 * Builds a small PNG sheet and an index in a temporary folder, then checks how SpriteAtlas::Load
 * turns the two into entries of SpriteRegistry. The fixture points the engine's assets directory
 * at that folder, so a name such as "sheet/index" resolves to the JSON that the test has just
 * written. Each test writes its index before it loads, and then looks at the returned names, the
 * registry and the captured log. The registry and the assets directory are reached through static
 * calls, so the fixture's setup and teardown bracket every test.
 */
#include "engine/ui/sprite_atlas.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>

#include "engine/core/assets_directory.h"
#include "engine/resources/resources.h"
#include "engine/ui/sprite.h"
#include "support/runtime_fixture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using engine::SpriteAtlas;
using engine::SpriteRegistry;

namespace {

class SpriteAtlasTest : public testing_support::RuntimeTest {
protected:
    // The base fixture is set up first and the assets directory is redirected before any test body
    // runs. A failed temporary folder stops the setup here, so nothing is written to a path
    // relative to the working directory.
    void SetUp() override {
        RuntimeTest::SetUp();
        dir = testing_support::MakeTempDir("bumpa-atlas");
        ASSERT_FALSE(dir.empty());
        fs::create_directories(dir / "sheet");
        engine::Resources::SetAssetsDirectory(dir);
        // 4x2 pixels: the left half red, the right half blue; the bottom row half transparent.
        std::vector<uint8_t> rgba;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                // Alpha differs by row, 255 above and 128 below, so a cut that swaps or repeats
                // rows shows up in the pixel comparison.
                uint8_t a = y == 0 ? 255 : 128;
                if (x < 2)
                    rgba.insert(rgba.end(), {255, 0, 0, a});
                else
                    rgba.insert(rgba.end(), {0, 0, 255, a});
            }
        // The last argument is the row stride in bytes, 4 pixels times 4 channels = 16. The writer
        // returns 0 on failure.
        ASSERT_NE(stbi_write_png((dir / "sheet/sheet.png").c_str(), 4, 2, 4, rgba.data(), 16), 0);
    }
    // The assets directory is process-wide, so it is put back before the temporary folder
    // disappears; otherwise later tests would look for assets in a deleted folder.
    void TearDown() override {
        engine::Resources::SetAssetsDirectory(engine::BuiltAssetsDirectory());
        RuntimeTest::TearDown();
        fs::remove_all(dir);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // following Load. Opening it truncates the file, so each call replaces the previous index.
    void WriteIndex(const std::string& text) { std::ofstream(dir / "sheet/index.json") << text; }

    fs::path dir;
};

TEST_F(SpriteAtlasTest, CutsEverySpriteUnderTheFolderOfItsIndex) {
    WriteIndex(R"({"image": "sheet/sheet.png", "sprites": {"red": [0, 0, 2, 2], "blue": [2, 0, 2, 2]}})");
    // Load returns bare names in sorted order, not in index order: "red" comes first in the JSON.
    // The registry keys below carry the folder prefix.
    EXPECT_EQ(SpriteAtlas::Load("sheet/index"), (std::vector<std::string>{"blue", "red"}));

    const engine::SpritePixels* red = SpriteRegistry::Find("sheet/red");
    const engine::SpritePixels* blue = SpriteRegistry::Find("sheet/blue");
    // Both pointers are dereferenced below, so a missing sprite has to end the test here.
    ASSERT_TRUE(red && blue);
    EXPECT_EQ(red->width, 2);
    EXPECT_EQ(red->height, 2);
    // Two rows of two pixels, top row first: the opaque pair, then the pair with alpha 128.
    EXPECT_EQ(red->rgba,
              (std::vector<uint8_t>{255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 128, 255, 0, 0, 128}));
    EXPECT_EQ(blue->rgba,
              (std::vector<uint8_t>{0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 128, 0, 0, 255, 128}));

    // A second load reads the index only: the sprites are not registered again.
    uint64_t version = SpriteRegistry::Version("sheet/red");
    EXPECT_EQ(SpriteAtlas::Load("sheet/index").size(), 2u);
    // An unchanged version shows that the existing entry was left alone, even though the second
    // load returned both names.
    EXPECT_EQ(SpriteRegistry::Version("sheet/red"), version);
}

// Each case pairs a broken index with a fragment of the expected error. The range cases use the
// 4x2 sheet: [3, 0, 2, 1] ends at x = 5, past width 4, and an x of 2147483647 would overflow a
// 32-bit sum with the width. In the last case "a" is valid and "b" is not, yet "a" must stay
// unregistered, so one bad sprite refuses the whole index.
TEST_F(SpriteAtlasTest, BadIndexesAreRefusedNamingTheFileAndRegisterNothing) {
    struct Case {
        const char* index;
        const char* why;
    } cases[] = {
        {"{", "cannot be parsed as JSON"},
        {"", "cannot be parsed as JSON"},
        {R"({"image": "sheet/sheet.png", "sprites": {"a": [0, 0, 1, 1]}} trailing)", "cannot be parsed"},
        {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
         "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
         "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
         "nested too deep"},
        {R"({"image": "sheet/index.json", "sprites": {"a": [0, 0, 1, 1]}})", "cannot decode the picture"},
        {R"({"image": "sheet/sheet.png", "sprites": {"a": [2147483647, 0, 1, 1]}})", "outside"},
        {R"({"sprites": {}})", "expected"},
        {R"({"image": "sheet/none.png", "sprites": {"a": [0, 0, 1, 1]}})", "none.png"},
        {R"({"image": "../x.png", "sprites": {"a": [0, 0, 1, 1]}})", "x.png"},
        {R"({"image": "sheet/sheet.png", "sprites": {"a": [0, 0, 0, 1]}})", "sprite 'a'"},
        {R"({"image": "sheet/sheet.png", "sprites": {"a": [3, 0, 2, 1]}})", "outside"},
        {R"({"image": "sheet/sheet.png", "sprites": {"a": [0, 0, 2, 1], "b": [0, 1, 1, 5]}})", "outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Clearing per case keeps an error from the previous index from satisfying the checks on
        // this one.
        log.Clear();
        WriteIndex(c.index);
        EXPECT_TRUE(SpriteAtlas::Load("sheet/index").empty());
        EXPECT_TRUE(log.Contains(engine::LogType::Error, "sheet/index")) << log.Dump();
        EXPECT_TRUE(log.Contains(engine::LogType::Error, c.why)) << log.Dump();
        EXPECT_EQ(SpriteRegistry::Find("sheet/a"), nullptr);
    }
    log.Clear();
    EXPECT_TRUE(SpriteAtlas::Load("sheet/missing").empty());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "sheet/missing")) << log.Dump();
}

// The picture's header is checked at load; its pixels only when a sprite is first wanted, so a sheet
// broken past its header is reported then, once, and its sprites are dropped rather than asked for again.
TEST_F(SpriteAtlasTest, ThePictureIsDecodedWhenASpriteIsFirstFound) {
    WriteIndex(R"({"image": "sheet/sheet.png", "sprites": {"red": [0, 0, 2, 2], "blue": [2, 0, 2, 2]}})");
    // A PNG starts with an 8-byte signature and a 25-byte IHDR chunk, 33 bytes together, so 40
    // bytes keep the dimensions and end inside the next chunk's header.
    fs::resize_file(dir / "sheet/sheet.png", 40);  // the size line intact, the pixels cut off
    EXPECT_EQ(SpriteAtlas::Load("sheet/index").size(), 2u);
    EXPECT_FALSE(log.Contains(engine::LogType::Error, "sheet/index")) << log.Dump();
    EXPECT_TRUE(SpriteRegistry::Has("sheet/red"));

    // Has answers without decoding, while Find needs the pixels and so runs into the truncated
    // data.
    EXPECT_EQ(SpriteRegistry::Find("sheet/red"), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "cannot decode the picture sheet/sheet.png"))
        << log.Dump();
    log.Clear();
    // The failure on "red" has already dropped its sibling, so this lookup returns null without
    // another decode or log entry.
    EXPECT_EQ(SpriteRegistry::Find("sheet/blue"), nullptr);
    EXPECT_FALSE(SpriteRegistry::Has("sheet/blue"));
    EXPECT_FALSE(log.Contains(engine::LogType::Error, "sheet")) << "reported once: " << log.Dump();
}

}  // namespace
