#include "app/window/ui_renderer_batches.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace bumpa::window {

namespace {

struct Bounds {
    float x0, y0, x1, y1;
    // Touching edges count as overlapping: a pixel centre on a shared edge may belong to either side.
    bool Overlaps(const Bounds& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
    void Add(const Bounds& o) {
        x0 = std::min(x0, o.x0), y0 = std::min(y0, o.y0);
        x1 = std::max(x1, o.x1), y1 = std::max(y1, o.y1);
    }
};

struct Run {
    ImDrawCmd cmd;  // the first command's state; its offset and count are set when the list is rebuilt
    Bounds all;
    std::vector<Bounds> parts;  // each command's own: a row of labels leaves the gaps between them free
    std::vector<ImDrawIdx> indices;

    bool Covers(const Bounds& b) const {
        if (!all.Overlaps(b)) return false;
        return std::any_of(parts.begin(), parts.end(), [&](const Bounds& p) { return p.Overlaps(b); });
    }
    void Add(const Bounds& b) {
        all.Add(b);
        parts.push_back(b);
    }
};

bool SameState(const ImDrawCmd& a, const ImDrawCmd& b) {
    return a.TextureId == b.TextureId && a.VtxOffset == b.VtxOffset &&
           std::memcmp(&a.ClipRect, &b.ClipRect, sizeof(a.ClipRect)) == 0;
}

Bounds BoundsOf(const ImDrawList& list, const ImDrawCmd& cmd, unsigned begin, unsigned end) {
    Bounds b{1e30f, 1e30f, -1e30f, -1e30f};
    for (unsigned i = begin; i < end; ++i) {
        const ImVec2& p = list.VtxBuffer[int(cmd.VtxOffset + list.IdxBuffer[int(i)])].pos;
        b.Add({p.x, p.y, p.x, p.y});
    }
    // What is clipped away is never drawn, so it cannot cover anything.
    b.x0 = std::max(b.x0, cmd.ClipRect.x), b.y0 = std::max(b.y0, cmd.ClipRect.y);
    b.x1 = std::min(b.x1, cmd.ClipRect.z), b.y1 = std::min(b.y1, cmd.ClipRect.w);
    return b;
}

}  // namespace

void MergeDrawRuns(ImDrawList& list, const std::vector<unsigned>& pieces) {
    std::vector<Run> runs;
    size_t barrier = 0;  // runs before a callback stay before it
    auto next = pieces.begin();
    auto place = [&](const ImDrawCmd& cmd, unsigned begin, unsigned end) {
        Bounds b = BoundsOf(list, cmd, begin, end);
        if (b.x0 > b.x1 || b.y0 > b.y1) return;  // wholly clipped
        Run* into = nullptr;
        for (size_t k = runs.size(); k-- > barrier;) {
            if (SameState(runs[k].cmd, cmd)) {
                into = &runs[k];
                break;
            }
            if (runs[k].Covers(b)) break;
        }
        if (!into) {
            runs.push_back({cmd, b, {}, {}});
            into = &runs.back();
        }
        into->Add(b);
        into->indices.insert(into->indices.end(), list.IdxBuffer.Data + begin, list.IdxBuffer.Data + end);
    };
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        if (cmd.UserCallback) {
            runs.push_back({cmd, {}, {}, {}});
            barrier = runs.size();
            continue;
        }
        // ImGui joins neighbours of one texture into a command; each piece moves on its own bounds.
        unsigned begin = cmd.IdxOffset, end = cmd.IdxOffset + cmd.ElemCount;
        while (next != pieces.end() && *next <= begin) ++next;
        for (; next != pieces.end() && *next < end; ++next) {
            place(cmd, begin, *next);
            begin = *next;
        }
        if (begin < end) place(cmd, begin, end);
    }

    ImVector<ImDrawIdx> indices;
    ImVector<ImDrawCmd> cmds;
    for (Run& run : runs) {
        ImDrawCmd c = run.cmd;
        c.IdxOffset = unsigned(indices.Size);
        c.ElemCount = unsigned(run.indices.size());
        for (ImDrawIdx i : run.indices) indices.push_back(i);
        cmds.push_back(c);
    }
    list.IdxBuffer.swap(indices);
    list.CmdBuffer.swap(cmds);
}

}  // namespace bumpa::window
