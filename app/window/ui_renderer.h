#pragma once
// Draws every canvas over the scene through Dear ImGui draw lists: images (solid, rounded, sprites,
// filled), rich texts laid out with the bundled DejaVu fonts, buttons tinted by their state. It walks
// the same element list the event system raycasts, so what is on top is what takes the pointer.
#include <epoxy/gl.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

struct ImFont;
struct ImDrawList;

namespace engine {
class Scene;
class Image;
class Text;
struct CanvasElement;
}  // namespace engine

namespace bumpa::window {

class UiRenderer {
public:
    UiRenderer() = default;
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    /// Creates the ImGui context and its GL objects and loads the fonts from `fontDir`.
    bool Init(const std::string& fontDir, std::string& error);
    /// Draws the canvases into the current framebuffer of `width`×`height` pixels.
    void Render(const engine::Scene& scene, int width, int height, float dt);
    /// The draw calls of the last Render.
    int DrawCalls() const { return drawCalls_; }

private:
    struct Texture {
        GLuint id = 0;
        int width = 0, height = 0;
        uint64_t version = 0;
        bool missing = false;
        bool shared = false;                   // a slot of the sprite atlas, not a texture of its own
        int slotX = 0, slotY = 0;              // the slot's corner in the atlas, inside its border
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // where the picture lies in `id`
    };
    // A text's lines as laid out for one string, size and box: kept while none of them changes.
    struct TextLayout {
        struct Item {
            ImFont* font;
            float px;
            uint32_t run, begin, length;  // the piece of the run's text
            float width;
            bool space;
        };
        struct Line {
            std::vector<Item> items;
            float width = 0, height = 0;
        };
        std::string text;
        float fontSize = 0, scale = 0, boxW = 0, lineSpacing = 0;
        bool bold = false, rich = false, wrap = false, valid = false;
        size_t runs = 0;
        std::vector<Line> lines;
        float total = 0, widest = 0;
        int64_t lastUsed = 0;
    };
    const Texture* SpriteTexture(const std::string& name);
    /// Puts a small picture into the sprite atlas (in its old slot when the size is the same); false when
    /// it is too large or the atlas is full.
    bool Atlas(Texture& t, const uint8_t* pixels, int w, int h);
    const TextLayout& LayOut(engine::Text& text, float scale, float boxW, bool wrap);
    ImFont* FontFor(bool bold, float pixelSize) const;
    void DrawImage(ImDrawList* dl, const engine::CanvasElement& e, const engine::Image& img, unsigned tint);
    void DrawText(ImDrawList* dl, const engine::CanvasElement& e, engine::Text& text, float tintAlpha,
                  const float tint[4]);

    bool initialized_ = false;
    int height_ = 0;
    int drawCalls_ = 0;
    std::vector<std::pair<float, ImFont*>> regular_, bold_;
    std::map<std::string, Texture> textures_;
    GLuint atlas_ = 0;
    int atlasX_ = 0, atlasY_ = 0, shelfH_ = 0;          // the next free slot, on shelves filled left to right
    std::unordered_map<uint64_t, TextLayout> layouts_;  // by the text's instance id
    int64_t frame_ = 0;
    std::vector<unsigned> pieces_;  // where each element's indices begin in the last frame's draw list
};

}  // namespace bumpa::window
