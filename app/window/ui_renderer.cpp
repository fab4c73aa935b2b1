/*
 * Draws a scene's canvas images and texts through ImGui's foreground draw list, one frame per
 * Render call. Init must succeed first, as it makes the ImGui context and the fonts. Render takes
 * the elements in the order they are collected, tints button graphics and passes each to DrawImage
 * or DrawText, which append triangles; the lists are then merged and sent to OpenGL. Sprite
 * textures and text layouts are kept between frames and rebuilt when their version or inputs
 * change. Layout coordinates run upwards and ImGui's downwards, so both draw methods flip y with
 * height_, which Render sets before calling them.
 */
#include "app/window/ui_renderer.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "app/window/ui_renderer_batches.h"
#include "engine/core/bounded_file.h"
#include "engine/core/log.h"
#include "engine/math/mathf.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_elements.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"

namespace bumpa::window {

using engine::Vector2;

namespace {

// Baked font sizes in pixels; a text uses the smallest one at least as large and scales it down.
constexpr float kFontSizes[] = {24, 48, 96};
// Sprites are small interface pictures; a larger one would only waste texture memory.
constexpr int kMaxSpriteSide = 4096;
// Small sprites (flags, icons) share one texture, so that labels showing different ones draw in one call.
constexpr int kAtlasSide = 2048;
constexpr int kAtlasedSide = 256;
constexpr int kBorder = 4;

// Clamps before rounding, so tints that push a channel past 1 cannot spill into the neighbouring
// byte of the packed colour; 0.5 becomes 128.
ImU32 ToImColor(engine::Color c) {
    auto ch = [](float v) { return int(std::lround(engine::mathf::Clamp01(v) * 255.0f)); };
    return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a));
}

engine::Color Multiply(engine::Color a, engine::Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// The length of a transformed unit axis, which rotation leaves alone: an axis turned by 90 degrees
// and doubled, (0, 2), still gives 2.
float AxisScale(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// Interface pictures are sampled smoothly and never repeat past their edges.
void BindSmoothClamped(GLuint id) {
    glBindTexture(GL_TEXTURE_2D, id);
    // The default minifying filter expects mipmaps, and none are uploaded here; without this
    // setting the texture would count as incomplete and would not show its picture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}
}  // namespace

UiRenderer::~UiRenderer() {
    // Shared entries hold the atlas's id, not one of their own, so they are skipped here and the
    // atlas is deleted once below. The GL context must still be current.
    for (auto& [_, t] : textures_)
        if (t.id && !t.shared) glDeleteTextures(1, &t.id);
    if (atlas_) glDeleteTextures(1, &atlas_);
    if (initialized_) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui::DestroyContext();
    }
}

bool UiRenderer::Init(const std::string& fontDir, std::string& error) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Stops ImGui from writing its settings and log files into the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    initialized_ = true;
    // Each list is filled in the ascending order of kFontSizes, which FontFor relies on to find
    // the smallest font that is large enough.
    for (bool bold : {false, true}) {
        std::string path = fontDir + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
        for (float size : kFontSizes) {
            ImFontConfig cfg;
            cfg.OversampleH = 1;
            cfg.OversampleV = 1;
            cfg.PixelSnapH = true;
            ImFont* f =
                io.Fonts->AddFontFromFileTTF(path.c_str(), size, &cfg, io.Fonts->GetGlyphRangesDefault());
            if (!f) {
                error = "cannot load the font " + path;
                return false;
            }
            (bold ? bold_ : regular_).push_back({size, f});
        }
    }
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
        error = "the interface renderer found no OpenGL 3.3";
        return false;
    }
    return true;
}

// A text of 30 pixels gets the font baked at 48 and is scaled down. Init must have filled both
// lists, since an empty one has no last entry to fall back on.
ImFont* UiRenderer::FontFor(bool bold, float px) const {
    const auto& set = bold ? bold_ : regular_;
    for (auto& [size, font] : set)
        if (size >= px) return font;
    // Larger than the largest baked size: the 96 pixel font is scaled up.
    return set.back().second;
}

// Returns the texture for a sprite name, uploading it on first use or when a registered picture's
// version has moved on. Registered pictures take precedence over files of the same name. Null
// means there is nothing to show, and DrawImage then fills the shape with plain colour.
const UiRenderer::Texture* UiRenderer::SpriteTexture(const std::string& name) {
    Texture& t = textures_[name];
    const engine::SpritePixels* drawn = engine::SpriteRegistry::Find(name);
    // Files have the fixed version 1, so once uploaded they are not read again unless a registered
    // picture of that name comes or goes.
    uint64_t version = drawn ? engine::SpriteRegistry::Version(name) : 1;
    // A failed lookup is remembered, so a missing sprite costs one attempt and one round of
    // warnings instead of a file read every frame.
    if (t.missing) return nullptr;
    if (t.id && t.version == version) return &t;

    std::vector<uint8_t> fromFile;
    const uint8_t* pixels = nullptr;
    int w = 0, h = 0;
    if (drawn) {
        pixels = drawn->rgba.data();
        w = drawn->width;
        h = drawn->height;
        // The upload reads width * height * 4 bytes; a 16 by 16 picture with fewer than 1024 would
        // be read past its end, so it is treated as not found.
        if (drawn->rgba.size() < size_t(w) * size_t(h) * 4) pixels = nullptr;
    } else if (name.find("..") == std::string::npos) {  // sprite names stay inside the assets folder
        std::string path = engine::Resources::AssetsDirectory().string() + "/" + name;
        std::string error;
        auto file = engine::ReadBoundedFile(path, engine::file_limits::kPicture, error);
        int n = 0;
        auto* bytes = file ? reinterpret_cast<const stbi_uc*>(file->data()) : nullptr;
        int length = file ? static_cast<int>(file->size()) : 0;
        // The header's size is checked before decoding: a small file may claim a picture of gigabytes.
        if (bytes && stbi_info_from_memory(bytes, length, &w, &h, &n) && w <= kMaxSpriteSide &&
            h <= kMaxSpriteSide) {
            // The last argument makes stb_image expand any picture to four channels, which is the
            // layout both upload paths expect, whatever channel count the file has.
            if (uint8_t* data = stbi_load_from_memory(bytes, length, &w, &h, &n, 4)) {
                fromFile.assign(data, data + size_t(w) * size_t(h) * 4);
                stbi_image_free(data);
                pixels = fromFile.data();
            }
        } else if (!file) {
            engine::Log::Warning("Sprite " + name + " cannot be read: " + error);
        }
    }
    if (!pixels || w <= 0 || h <= 0) {
        engine::Log::Warning("Sprite not found: " + name);
        t.missing = true;
        return nullptr;
    }
    t.version = version;
    if (Atlas(t, pixels, w, h)) return &t;
    // The sprite was in the atlas but its new picture does not fit there. Its id is still the
    // atlas's, so it must be forgotten before the upload below, which would otherwise replace the
    // whole atlas with this one picture.
    if (t.shared) t = Texture{.version = version};
    if (!t.id) glGenTextures(1, &t.id);
    BindSmoothClamped(t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    t.width = w;
    t.height = h;
    return &t;
}

// Places a small picture in the shared texture and fills in its id and coordinates. False means
// the caller must give it a texture of its own: it is too large, already has one, or no room is
// left.
bool UiRenderer::Atlas(Texture& t, const uint8_t* pixels, int w, int h) {
    if (w > kAtlasedSide || h > kAtlasedSide) return false;
    // A new version of the same size is written over its old slot; a first upload or a changed
    // size takes a new slot.
    if (!t.shared || t.width != w || t.height != h) {
        if (t.id && !t.shared) return false;  // a picture that had a texture of its own keeps it
        // Each slot has a border of its edge's texels, a few wide: a quad whose coordinates run a little past
        // the picture (labels do) reads there what clamping its own texture would.
        int sw = w + 2 * kBorder, sh = h + 2 * kBorder;
        // Slots fill shelves from left to right, and a shelf is as tall as its tallest slot. A 32
        // by 32 sprite takes 40 by 40 texels; with atlasX_ at 2040 it would end at 2080, past
        // 2048, so a new shelf starts below.
        if (atlasX_ + sw > kAtlasSide) atlasX_ = 0, atlasY_ += shelfH_, shelfH_ = 0;
        if (atlasY_ + sh > kAtlasSide) return false;
        t.slotX = atlasX_ + kBorder, t.slotY = atlasY_ + kBorder;
        atlasX_ += sw, shelfH_ = std::max(shelfH_, sh);
    }
    if (!atlas_) {
        glGenTextures(1, &atlas_);
        BindSmoothClamped(atlas_);
        // Explicit zeros, because a texture allocated without data has undefined contents.
        std::vector<uint8_t> clear(size_t(kAtlasSide) * kAtlasSide * 4, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kAtlasSide, kAtlasSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     clear.data());
    }
    int sw = w + 2 * kBorder, sh = h + 2 * kBorder;
    std::vector<uint8_t> padded(size_t(sw) * size_t(sh) * 4);
    // Clamping the source position repeats the edge texels into the border. For a width of 32,
    // columns 0 to 4 of the slot read column 0 and columns 35 to 39 read column 31.
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            int fx = std::clamp(x - kBorder, 0, w - 1), fy = std::clamp(y - kBorder, 0, h - 1);
            std::copy_n(pixels + (size_t(fy) * size_t(w) + size_t(fx)) * 4, 4,
                        &padded[(size_t(y) * sw + x) * 4]);
        }
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, t.slotX - kBorder, t.slotY - kBorder, sw, sh, GL_RGBA, GL_UNSIGNED_BYTE,
                    padded.data());
    t.id = atlas_;
    t.shared = true;
    t.width = w, t.height = h;
    float side = float(kAtlasSide);
    // The coordinates span the picture without its border: a sprite 32 wide at slotX 4 runs from
    // 4/2048 to 36/2048.
    t.u0 = float(t.slotX) / side, t.v0 = float(t.slotY) / side;
    t.u1 = float(t.slotX + w) / side, t.v1 = float(t.slotY + h) / side;
    return true;
}

void UiRenderer::DrawImage(ImDrawList* dl, const engine::CanvasElement& e, const engine::Image& img,
                           unsigned col) {
    const Texture* tex = img.GetSprite().Empty() ? nullptr : SpriteTexture(img.GetSprite().name);
    engine::Rect r = e.layout.rect;
    const engine::Affine2D& m = e.layout.toScreen;
    if (tex && img.PreserveAspect() && r.width > 0 && r.height > 0) {
        float aspect = float(tex->width) / float(tex->height);
        if (r.width / r.height > aspect) {
            float w = r.height * aspect;
            r.x += (r.width - w) * 0.5f, r.width = w;
        } else {
            float h = r.width / aspect;
            r.y += (r.height - h) * 0.5f, r.height = h;
        }
    }
    auto toIm = [&](Vector2 local) {
        Vector2 s = m.Apply(local);
        return ImVec2(s.x, float(height_) - s.y);
    };
    // Untextured shapes sample the white texel of the font atlas, so they keep their plain colour
    // and use the same texture as the texts.
    ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    // Positions are measured against the element's whole rectangle rather than r, so a fill that
    // cuts r reveals part of the picture instead of squeezing it. The vertical share is inverted
    // because the picture's first row is its top.
    auto uvOf = [&](Vector2 local) {
        if (!tex) return white;
        float fx = (local.x - e.layout.rect.x) / e.layout.rect.width;
        float fy = 1.0f - (local.y - e.layout.rect.y) / e.layout.rect.height;
        return ImVec2(tex->u0 + fx * (tex->u1 - tex->u0), tex->v0 + fy * (tex->v1 - tex->v0));
    };
    ImTextureID id = tex ? reinterpret_cast<ImTextureID>(intptr_t(tex->id)) : ImGui::GetIO().Fonts->TexID;

    if (img.GetType() == engine::Image::Type::Filled &&
        img.GetFillMethod() != engine::Image::FillMethod::Radial360) {
        // A linear fill shortens the rectangle, and origin 1 keeps the far end: 200 wide at 0.25
        // leaves 50, moved right by 150.
        float f = img.FillAmount();
        if (img.GetFillMethod() == engine::Image::FillMethod::Horizontal) {
            float w = r.width * f;
            if (img.FillOrigin() == 1) r.x += r.width - w;
            r.width = w;
        } else {
            float h = r.height * f;
            if (img.FillOrigin() == 1) r.y += r.height - h;
            r.height = h;
        }
    }
    // Also ends a linear fill of zero, and keeps uvOf from dividing by an empty side.
    if (r.width <= 0 || r.height <= 0) return;

    if (img.GetType() == engine::Image::Type::Filled &&
        img.GetFillMethod() == engine::Image::FillMethod::Radial360) {
        float f = img.FillAmount();
        if (f <= 0) return;
        Vector2 c = r.Center();
        float hw = r.width * 0.5f, hh = r.height * 0.5f;
        const float starts[] = {-90, 0, 90, 180};
        // Origins 0 to 3 start at the bottom, right, top and left. The double modulo keeps other
        // values inside the table: -1 becomes 3.
        float start = starts[((img.FillOrigin() % 4) + 4) % 4] * engine::mathf::kDeg2Rad;
        float sweep = f * 2 * engine::mathf::kPi * (img.FillClockwise() ? -1.0f : 1.0f);
        // Steps follow the swept share, so half a turn gets 48; the floor of 4 keeps small slices
        // from being too coarse.
        int steps = std::max(4, int(96 * f));
        std::vector<Vector2> pts{c};
        for (int i = 0; i <= steps; ++i) {
            float a = start + sweep * float(i) / float(steps);
            float ca = std::cos(a), sa = std::sin(a);
            // The distance from the centre to the rectangle's edge along this angle is the nearer
            // of the two sides hit. With half sizes 50 and 20 at 45 degrees, these are about 70.7
            // and 28.3, so the point lands on the top edge at (20, 20). A direction parallel to a
            // side gets a huge distance instead of a division by zero.
            float t = std::min(std::fabs(ca) > 1e-6f ? hw / std::fabs(ca) : 1e9f,
                               std::fabs(sa) > 1e-6f ? hh / std::fabs(sa) : 1e9f);
            pts.push_back({c.x + ca * t, c.y + sa * t});
        }
        dl->PushTextureID(id);
        // A fan round the centre: 48 steps give 50 points, which make 48 triangles.
        int tris = int(pts.size()) - 2;
        dl->PrimReserve(tris * 3, int(pts.size()));
        // Read after PrimReserve, which may start a new vertex offset and reset this index to 0.
        ImDrawIdx base = ImDrawIdx(dl->_VtxCurrentIdx);
        for (int i = 0; i < tris; ++i) {
            dl->PrimWriteIdx(base);
            dl->PrimWriteIdx(ImDrawIdx(base + i + 1));
            dl->PrimWriteIdx(ImDrawIdx(base + i + 2));
        }
        for (auto& p : pts) dl->PrimWriteVtx(toIm(p), uvOf(p), col);
        dl->PopTextureID();
        return;
    }

    Vector2 bl = r.Min(), tr = r.Max(), tl{bl.x, tr.y}, br{tr.x, bl.y};
    bool axisAligned = std::fabs(m.b) < 1e-6f && std::fabs(m.c) < 1e-6f && m.a > 0 && m.d > 0;
    if (!tex && img.CornerRadius() > 0 && axisAligned) {
        // The radius is scaled to pixels and held to half of each side. A radius of 20 at scale 2
        // on a 100 by 30 rectangle asks for 40 but gets 30.
        float rounding =
            std::min({img.CornerRadius() * std::min(m.a, m.d), r.width * m.a * 0.5f, r.height * m.d * 0.5f});
        dl->AddRectFilled(toIm(tl), toIm(br), col, rounding);
        return;
    }
    if (!tex) {
        // Clockwise on screen when the transform does not mirror, the winding ImGui's edge
        // smoothing expects of filled shapes.
        dl->AddQuadFilled(toIm(bl), toIm(tl), toIm(tr), toIm(br), col);
        return;
    }
    dl->AddImageQuad(id, toIm(tl), toIm(tr), toIm(br), toIm(bl), uvOf(tl), uvOf(tr), uvOf(br), uvOf(bl), col);
}

// Breaks the text's runs into lines of measured pieces, in screen pixels, and reuses the previous
// result while its inputs are the same. Pieces hold a run's index and a range within it, not the
// characters, so DrawText must read them with the runs of the same text.
const UiRenderer::TextLayout& UiRenderer::LayOut(engine::Text& text, float scale, float boxW, bool wrap) {
    TextLayout& l = layouts_[text.InstanceId()];
    // Stamped even when the layout is reused, because Render drops layouts by this frame number.
    l.lastUsed = frame_;
    bool bold = text.GetFontStyle() == engine::FontStyle::Bold;
    // The colours are read when drawing: a fading text keeps its layout.
    if (l.valid && l.text == text.GetText() && l.fontSize == text.FontSize() && l.scale == scale &&
        (!wrap || l.boxW == boxW) && l.runs == text.Runs().size() && l.lineSpacing == text.LineSpacing() &&
        l.bold == bold && l.rich == text.RichText() && l.wrap == wrap)
        return l;
    l.valid = true;
    l.text = text.GetText();
    l.fontSize = text.FontSize();
    l.scale = scale;
    l.boxW = boxW;
    l.lineSpacing = text.LineSpacing();
    l.bold = bold;
    l.rich = text.RichText();
    l.wrap = wrap;
    l.runs = text.Runs().size();
    l.lines.assign(1, {});
    float basePx = text.FontSize() * scale;
    const std::vector<engine::TextRun>& runs = text.Runs();
    for (size_t r = 0; r < runs.size(); ++r) {
        const engine::TextRun& run = runs[r];
        float px = (run.size > 0 ? run.size : text.FontSize()) * scale;
        ImFont* font = FontFor(run.bold, px);
        std::string_view s = run.text;
        size_t i = 0;
        while (i < s.size()) {
            if (s[i] == '\n') {
                l.lines.emplace_back();
                ++i;
                continue;
            }
            bool space = s[i] == ' ';
            // A piece is either a stretch of spaces or a stretch of anything else up to a space or
            // newline, so lines break only between pieces.
            size_t j = i;
            while (j < s.size() && s[j] != '\n' && (s[j] == ' ') == space) ++j;
            std::string_view piece = s.substr(i, j - i);
            float w = font->CalcTextSizeA(px, FLT_MAX, 0, piece.data(), piece.data() + piece.size()).x;
            TextLayout::Line* line = &l.lines.back();
            // Spaces never start a new line, and a word wider than the box stays whole on a line
            // of its own. The half pixel of slack absorbs rounding when the box is exactly as wide
            // as its text.
            if (!space && wrap && !line->items.empty() && line->width + w > boxW + 0.5f) {
                l.lines.emplace_back();
                line = &l.lines.back();
            }
            // When wrapping, spaces at the start of a line are dropped, except on the first line,
            // which keeps its indent.
            if (!(space && wrap && line->items.empty() && l.lines.size() > 1)) {
                line->items.push_back({font, px, uint32_t(r), uint32_t(i), uint32_t(j - i), w, space});
                line->width += w;
            }
            i = j;
        }
    }
    l.total = 0, l.widest = 0;
    for (auto& line : l.lines) {
        float h = 0;
        for (auto& it : line.items) h = std::max(h, it.px);
        // The tallest piece sets the line's height; an empty line takes the text's own size, so
        // blank lines still take up room.
        line.height = (h > 0 ? h : basePx) * text.LineSpacing();
        // Trailing spaces stay in the line but not in its width, so they do not shift centred or
        // right-aligned text.
        for (size_t k = line.items.size(); k-- > 0 && line.items[k].space;) line.width -= line.items[k].width;
        l.total += line.height;
        l.widest = std::max(l.widest, line.width);
    }
    return l;
}

void UiRenderer::DrawText(ImDrawList* dl, const engine::CanvasElement& e, engine::Text& text, float alpha,
                          const float tint[4]) {
    const engine::Affine2D& m = e.layout.toScreen;
    float sx = AxisScale(m.a, m.b), sy = AxisScale(m.c, m.d);
    // Glyphs have one size, so uneven scaling is averaged geometrically: 4 across and 1 down give
    // 2.
    float scale = std::sqrt(sx * sy);
    std::vector<engine::TextLinkBox> links;
    if (scale < 1e-4f) {
        // Nothing is drawn at this size, so link boxes from an earlier frame must not remain.
        text.SetLinkBoxes({});
        return;
    }
    // Glyphs stay upright: the box follows the element's position and scale, not its rotation.
    Vector2 center = m.Apply(e.layout.rect.Center());
    float boxW = e.layout.rect.width * sx, boxH = e.layout.rect.height * sy;
    float left = center.x - boxW * 0.5f, top = float(height_) - center.y - boxH * 0.5f;
    bool wrap = text.HorizontalOverflow() == engine::HorizontalWrapMode::Wrap;

    const TextLayout& layout = LayOut(text, scale, boxW, wrap);
    const std::vector<engine::TextRun>& runs = text.Runs();
    float basePx = text.FontSize() * scale;
    float total = layout.total, widest = layout.widest;
    // Given in multiples of the font size, which makes it independent of the screen scale.
    if (basePx > 0) text.SetRenderedWidth(widest / basePx);
    int align = int(text.Alignment());
    // Alignment counts along rows of three: 5 is column 2 and row 1, right-aligned and vertically
    // centred.
    int col3 = align % 3, row3 = align / 3;
    float y = top + (row3 == 0 ? 0 : row3 == 1 ? (boxH - total) * 0.5f : boxH - total);
    for (auto& line : layout.lines) {
        float x = left + (col3 == 0 ? 0 : col3 == 1 ? (boxW - line.width) * 0.5f : boxW - line.width);
        for (auto& it : line.items) {
            const engine::TextRun& run = runs[it.run];
            float baseline = y + (line.height - it.px * text.LineSpacing()) * 0.5f;
            if (!it.space) {
                engine::Color c = run.color;
                ImU32 col = ToImColor({c.r * tint[0], c.g * tint[1], c.b * tint[2], c.a * tint[3] * alpha});
                const char* str = run.text.data() + it.begin;
                dl->AddText(it.font, it.px, ImVec2(std::round(x), std::round(baseline)), col, str,
                            str + it.length);
            }
            if (!run.link.empty()) {
                const std::string* link = &run.link;
                // Link boxes are flipped back to y upwards, so the box's y is the line's lower
                // edge.
                engine::Rect box{x, float(height_) - (y + line.height), it.width, line.height};
                // Neighbouring pieces of one link on the same line grow a single box, spaces
                // between words included; a link that wraps gets one box per line.
                if (!links.empty() && links.back().id == *link &&
                    std::fabs(links.back().screenRect.y - box.y) < 0.5f) {
                    links.back().screenRect.width = box.x + box.width - links.back().screenRect.x;
                } else {
                    links.push_back({*link, box});
                }
            }
            x += it.width;
        }
        y += line.height;
    }
    text.SetLinkBoxes(std::move(links));
}

void UiRenderer::Render(const engine::Scene& scene, int width, int height, float dt) {
    height_ = height;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(width), float(height));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    // ImGui requires a positive time step, so a paused or first frame passes a sixtieth of a
    // second.
    io.DeltaTime = dt > 0 ? dt : 1.0f / 60.0f;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImDrawList* dl = ImGui::GetForegroundDrawList();

    // Tints are gathered first, since a button's target graphic is met as an element of its own in
    // the loop below. If two buttons share a graphic, the later one wins.
    std::map<const engine::Graphic*, engine::Color> tints;
    for (engine::Button* b : engine::Button::Active())
        if (auto* g = b->TargetGraphic()) tints[g] = b->CurrentTint();

    pieces_.clear();
    for (const engine::CanvasElement& e : engine::CollectCanvasElements(scene)) {
        // Marks where this element's indices begin. An element that adds nothing leaves the next
        // one with the same mark, so marks may repeat but never decrease.
        pieces_.push_back(unsigned(dl->IdxBuffer.Size));
        engine::Color tint = engine::Color::White();
        if (auto it = tints.find(e.graphic); it != tints.end()) tint = it->second;
        if (auto* img = dynamic_cast<engine::Image*>(e.graphic)) {
            engine::Color c = Multiply(img->GetColor(), tint);
            c.a *= e.groupAlpha;
            // Such an image would have an alpha of at most 1 in 255, so its triangles and its
            // sprite lookup are skipped.
            if (c.a <= 0.002f) continue;
            DrawImage(dl, e, *img, ToImColor(c));
        } else if (auto* text = dynamic_cast<engine::Text*>(e.graphic)) {
            const float t[4] = {tint.r, tint.g, tint.b, tint.a};
            DrawText(dl, e, *text, e.groupAlpha, t);
        }
    }
    // Layouts of texts not drawn for a while belong to texts gone or hidden.
    if (++frame_ % 120 == 0)
        std::erase_if(layouts_, [&](const auto& e) { return e.second.lastUsed < frame_ - 120; });
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    // The backend makes one draw call per command (a clip rectangle or a texture starts a new one).
    drawCalls_ = 0;
    // Summed afresh because merging may change the size of each list's index buffer. Only the
    // foreground list has element marks; the others are passed none.
    data->TotalIdxCount = 0;
    for (int i = 0; i < data->CmdListsCount; ++i) {
        MergeDrawRuns(*data->CmdLists[i], data->CmdLists[i] == dl ? pieces_ : std::vector<unsigned>{});
        data->TotalIdxCount += data->CmdLists[i]->IdxBuffer.Size;
        for (const ImDrawCmd& cmd : data->CmdLists[i]->CmdBuffer)
            if (!cmd.UserCallback && cmd.ElemCount > 0) ++drawCalls_;
    }
    ImGui_ImplOpenGL3_RenderDrawData(data);
}

}  // namespace bumpa::window
