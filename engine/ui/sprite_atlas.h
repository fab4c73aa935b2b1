#pragma once
// A sheet of sprites in one picture: an index (a resource, "flags/flags" is assets/flags/flags.json)
// names the picture and the rectangle of every sprite in it,
//
//   { "image": "flags/flags.png", "sprites": { "us": [x, y, width, height], ... } }
//
// with rectangles in pixels from the top left. Loading registers the sprites under "<folder of the
// index>/<key>" ("flags/us"), so images name a cut sprite like any other; the picture is decoded and cut
// when the first of them is drawn, so a game that draws none (headless) never decodes it.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SpriteAtlas {
public:
    /// Registers every sprite of the index at the resource path (for example "flags/flags") and
    /// returns their keys, sorted; registered once per process, later calls only read the index.
    /// Empty, with an error naming the file, when the index or the picture is missing or wrong.
    static std::vector<std::string> Load(std::string_view indexPath);
    /// The registered name of `key` in the atlas at `indexPath`: "flags/us".
    static std::string SpriteName(std::string_view indexPath, std::string_view key);
};

}  // namespace engine
