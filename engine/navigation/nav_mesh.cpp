/*
 * Turns colliders into a walkable mesh with Recast, then runs path queries and a crowd of agents
 * on it with Detour. A build gathers triangles and takes tile data from the first source that has
 * it: the cache in memory, a bake file, or a full Recast build. Each route ends in StartMesh,
 * which creates mesh, query and crowd in that order and then attaches the registered agents.
 * Update steps the crowd between the agents' before and after calls. The static NavMesh queries
 * work on the world held in g_current.
 */
#include "engine/navigation/nav_mesh.h"

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <system_error>

#include "engine/core/log.h"
#include "engine/navigation/crowd_still_agents.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/nav_mesh_bake.h"
#include "engine/navigation/nav_mesh_cache.h"
#include "engine/physics/collider.h"
#include "engine/physics/project_settings.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/visuals/mesh.h"

namespace engine {

namespace {

// The crowd's slots are walked several times a step, so it holds what the level has: a few to start
// with, doubling as agents come. Detour's neighbour grid counts its items in 16 bits (four per agent).
constexpr int kFirstCrowd = 8;
// At four grid items per agent this makes 16384, which fits in 16 bits; raising it must keep that
// product in range.
constexpr int kMaxCrowd = 4096;
// Bounds both the polygons and the corners of one path, whose buffers CalculatePath keeps on the
// stack. A longer route is cut off and reported as partial.
constexpr int kMaxPathPolys = 256;
// The world constructed last. The destructor clears it only if it still points to the world being
// destroyed, so a newer world stays current.
NavigationWorld* g_current = nullptr;

// Frees a Recast build object however the build ends.
template <class T, void (*Free)(T*)>
struct Owned {
    // May be null after a failed allocation. The operators do not check, so BuildPolygons tests
    // `p` before it dereferences anything.
    T* p;
    explicit Owned(T* x) : p(x) {}
    ~Owned() { Free(p); }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
};

// Appends the shape's triangles in world space. Each triangle adds three points and one flag, and
// RecastInputOf relies on that: flag t belongs to points 3t to 3t + 2.
void AddShape(const WorldShape& s, bool walkable, NavMeshSource& out) {
    auto add = [&](Vector3 a, Vector3 b, Vector3 c) {
        out.triangles.insert(out.triangles.end(), {a, b, c});
        out.walkable.push_back(walkable);
    };
    auto addMesh = [&](const Mesh& m, auto&& place) {
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
            add(place(m.vertices[m.indices[i]]), place(m.vertices[m.indices[i + 1]]),
                place(m.vertices[m.indices[i + 2]]));
    };
    switch (s.kind) {
        case ShapeKind::Mesh:
            for (size_t i = 0; i + 2 < s.triangles.size(); i += 3)
                add(s.triangles[i], s.triangles[i + 1], s.triangles[i + 2]);
            break;
        case ShapeKind::Box:
            // Doubling takes a vertex at 0.5 to 1, so with a half extent of 3 it lands 3 from the
            // centre before rotation.
            addMesh(*Mesh::Primitive(PrimitiveType::Box),
                    [&](Vector3 v) { return s.center + s.rotation * Vector3::Scale(v * 2, s.halfExtents); });
            break;
        case ShapeKind::Sphere:
            addMesh(*Mesh::Primitive(PrimitiveType::Sphere),
                    [&](Vector3 v) { return s.center + v * (2 * s.radius); });
            break;
        case ShapeKind::Capsule:
            // The unit capsule (radius 0.5, caps' centres at ±0.5 on y) stretched to this one, turned to its
            // axis.
            addMesh(*Mesh::Primitive(PrimitiveType::Capsule), [&](Vector3 v) {
                // The caps scale with the radius and the middle with the segment, and they meet at
                // 0.5. With halfSegment 1 and radius 0.25, y = 0.5 goes to 1, y = 1 to 1 + 0.5 * 2
                // * 0.25 = 1.25, and y = 0.25 to 0.5.
                float y = std::fabs(v.y) > 0.5f
                              ? (v.y > 0 ? 1 : -1) * (s.halfSegment + (std::fabs(v.y) - 0.5f) * 2 * s.radius)
                              : v.y * 2 * s.halfSegment;
                Vector3 local(v.x * 2 * s.radius, y, v.z * 2 * s.radius);
                // Swapping two components mirrors the mesh and so flips its winding, which is
                // harmless here because RecastInputOf takes the slope from the absolute y of the
                // normal.
                if (s.axis == 0) local = {local.y, local.x, local.z};
                if (s.axis == 2) local = {local.x, local.z, local.y};
                return s.center + s.rotation * local;
            });
            break;
    }
}

// The source's triangles as Recast takes them, each marked walkable or not.
struct RecastInput {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    int VertexCount() const { return int(verts.size() / 3); }
    int TriangleCount() const { return int(tris.size() / 3); }
};

RecastInput RecastInputOf(const NavMeshSource& source, const NavigationSettings& n) {
    RecastInput in;
    // The y of a face's unit normal is the cosine of its slope, so no angle is computed per
    // triangle. With a limit of 45 degrees (0.707), a 30 degree face (0.866) is ground and a 60
    // degree one (0.5) is not.
    float cosSlope = std::cos(n.agentMaxSlope * 3.14159265f / 180.0f);
    for (size_t t = 0; t < source.walkable.size(); ++t) {
        Vector3 a = source.triangles[3 * t], b = source.triangles[3 * t + 1], c = source.triangles[3 * t + 2];
        // Our triangles are two-sided: a face is ground by its slope, whichever way it winds. The areas
        // are ours, so Recast never reads the winding.
        Vector3 normal = Vector3::Cross(b - a, c - a);
        float ny = std::fabs(normal.y);
        float len = normal.Magnitude();
        // A triangle with almost no area has no usable normal and would divide by zero below.
        // Skipping it before anything is appended keeps `tris` and `areas` in step.
        if (len < 1e-9f) continue;
        // Vertices are not shared between triangles: each brings its own three, and `base` is the
        // index of the first.
        int base = in.VertexCount();
        for (Vector3 v : {a, b, c}) in.verts.insert(in.verts.end(), {v.x, v.y, v.z});
        in.tris.insert(in.tris.end(), {base, base + 1, base + 2});
        // Faces that are not ground still go in, as RC_NULL_AREA: they fill voxels, so walls and
        // ceilings block the way and limit headroom.
        in.areas.push_back(source.walkable[t] && ny / len >= cosSlope ? RC_WALKABLE_AREA : RC_NULL_AREA);
    }
    return in;
}

// Converts world units into cells, rounding against the agent: height and radius up, climb down.
// With cells 0.25 high, a height of 1.9 becomes 8 cells (7.6) and a climb of 0.4 becomes 1 (1.6),
// so the mesh does not promise a passage the agent cannot take.
rcConfig RecastConfigFor(const NavigationSettings& n) {
    rcConfig cfg{};
    cfg.cs = n.cellSize;
    cfg.ch = n.cellHeight;
    cfg.walkableSlopeAngle = n.agentMaxSlope;
    cfg.walkableHeight = int(std::ceil(n.agentHeight / cfg.ch));
    cfg.walkableClimb = int(std::floor(n.agentClimb / cfg.ch));
    cfg.walkableRadius = int(std::ceil(n.agentRadius / cfg.cs));
    cfg.maxEdgeLen = int(12 / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Region sizes count cells, not world units, so changing the cell size changes how large an
    // isolated patch must be to survive.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    // Detour's polygons hold at most six vertices; with more, dtCreateNavMeshData refuses the
    // mesh.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    return cfg;
}

// Sets the grid's bounds and size from the input; false when the grid would be empty or too large.
bool FitGrid(const RecastInput& in, rcConfig& cfg) {
    // The limit is on the number of columns, not on either side: 16 million in all, which at a
    // cell size of 0.2 is a square of 800 by 800 units.
    rcCalcBounds(in.verts.data(), in.VertexCount(), cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    return cfg.width > 0 && cfg.height > 0 && long(cfg.width) * cfg.height <= 4000L * 4000L;
}

// Voxelises the input, filters what an agent cannot stand on or pass, and traces the walkable regions
// into polygons; false when a step fails or nothing walkable is left.
bool BuildPolygons(rcContext& ctx, const RecastInput& in, const rcConfig& cfg, rcPolyMesh* pmesh,
                   rcPolyMeshDetail* dmesh) {
    // These three are intermediates, freed on return whichever step fails; `pmesh` and `dmesh`
    // stay the caller's.
    Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
    Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    Owned<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
    // The chain stops at the first failure, so the allocations are checked before the calls that
    // dereference them.
    bool ok = solid.p && chf.p && cset.p && pmesh && dmesh &&
              rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch) &&
              rcRasterizeTriangles(&ctx, in.verts.data(), in.VertexCount(), in.tris.data(), in.areas.data(),
                                   in.TriangleCount(), *solid, cfg.walkableClimb);
    if (!ok) return false;
    // The order matters: this filter makes low obstacles walkable again and would undo part of the
    // ledge filter's work if it ran after it. All three must run before the compact heightfield is
    // built from the spans they mark.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
    // Eroding by the agent's radius pulls the walkable area back from walls and edges, so Detour
    // can treat an agent as a point on the mesh. It has to come before the regions are traced, or
    // their outlines would reach the walls.
    ok = rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf) &&
         rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) && rcBuildDistanceField(&ctx, *chf) &&
         rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea) &&
         rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset) &&
         rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh) &&
         rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh);
    // Recast can succeed and still leave no polygons, for example when the walkable layers hold
    // only steep faces.
    return ok && pmesh->npolys > 0;
}

// Detour's tile data for the polygons; `data` is Detour's to free.
bool MakeDetourData(const rcPolyMesh& pmesh, const rcPolyMeshDetail& dmesh, const rcConfig& cfg,
                    const NavigationSettings& n, unsigned char*& data, int& size) {
    // The polygon vertices are in cells, which is why the bounds and cell sizes go along; the
    // walkable sizes are in world units here, unlike those in `cfg`.
    dtNavMeshCreateParams params{};
    params.verts = pmesh.verts;
    params.vertCount = pmesh.nverts;
    params.polys = pmesh.polys;
    params.polyAreas = pmesh.areas;
    params.polyFlags = pmesh.flags;
    params.polyCount = pmesh.npolys;
    params.nvp = pmesh.nvp;
    params.detailMeshes = dmesh.meshes;
    params.detailVerts = dmesh.verts;
    params.detailVertsCount = dmesh.nverts;
    params.detailTris = dmesh.tris;
    params.detailTriCount = dmesh.ntris;
    params.walkableHeight = n.agentHeight;
    params.walkableRadius = n.agentRadius;
    params.walkableClimb = n.agentClimb;
    rcVcopy(params.bmin, pmesh.bmin);
    rcVcopy(params.bmax, pmesh.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    return dtCreateNavMeshData(&params, &data, &size);
}

}  // namespace

NavigationWorld::NavigationWorld()
    : filter_(std::make_unique<dtQueryFilter>()), built_(std::make_unique<NavMeshCache>()) {
    g_current = this;
}

NavigationWorld::~NavigationWorld() {
    // Clear writes to the agents still registered, so an agent must be removed before it is
    // destroyed.
    Clear();
    if (g_current == this) g_current = nullptr;
}

NavigationWorld* NavigationWorld::Current() {
    return g_current;
}

const dtQueryFilter& NavigationWorld::filter() const {
    return *filter_;
}

// Half sizes of the box searched around a point for the mesh: an agent of radius 0.5 and height 2
// is looked for 1.5 to each side and 2 up and down.
Vector3 NavigationWorld::Extents() const {
    const auto& n = ProjectSettings::Current().navigation;
    return {n.agentRadius * 2 + 0.5f, n.agentHeight, n.agentRadius * 2 + 0.5f};
}

// Gathers from `root` and its children, or from the whole current scene when `root` is null. With
// no scene the source stays empty, and Build then reports that there is no ground.
NavMeshSource NavigationWorld::Collect(const GameObject* root) {
    NavMeshSource out;
    int walkableLayers = ProjectSettings::Current().navigation.walkableLayers;
    std::vector<Collider*> colliders;
    if (root) {
        colliders = root->GetComponentsInChildren<Collider>();
    } else if (Scene* scene = Scene::CurrentOrNull()) {
        colliders = scene->FindAllActive<Collider>();
    }
    for (Collider* c : colliders) {
        // Only standing geometry: triggers and anything with a rigid body (characters) are not ground.
        if (!c->IsFindable() || c->isTrigger() || c->attachedRigidbody()) continue;
        // The layer picks a bit of the mask. Colliders on other layers are still added, as
        // obstacles.
        bool walkable = (walkableLayers >> c->gameObject().Layer()) & 1;
        AddShape(c->ComputeWorldShape(), walkable, out);
    }
    return out;
}

bool NavigationWorld::Build(const GameObject* root) {
    return Build(Collect(root));
}

bool NavigationWorld::Build(const NavMeshSource& source) {
    // The old mesh goes first, so a build that fails leaves the world with none and its agents out
    // of the crowd.
    Clear();
    const NavigationSettings& n = ProjectSettings::Current().navigation;
    // The flags tested here come from layers alone; ground that is too steep passes and is caught
    // later in BuildPolygons.
    if (std::none_of(source.walkable.begin(), source.walkable.end(), [](bool w) { return w; })) {
        Log::Error("The navigation mesh has no walkable ground: no collider on a walkable layer");
        return false;
    }
    int size = 0;
    // A hit ends the build whether or not StartMesh succeeds, and no bake file is read or written.
    // The buffer goes on to Detour, which frees it, so Find must return one that dtFree accepts.
    if (unsigned char* kept = built_->Find(source, n, size)) return StartMesh(kept, size, n);
    // Hashing the whole source is skipped when no bake folder is set, since the key is used only
    // for bake files.
    uint64_t key =
        bakes_.empty() && bakeOut_.empty() ? 0 : NavMeshBake::Key(source.triangles, source.walkable, n);
    // A bake that is absent or does not start falls through to the full build below.
    if (!bakes_.empty() && StartBaked(source, n, NavMeshBake::FileOf(bakes_, key), key)) return true;
    RecastInput input = RecastInputOf(source, n);
    rcConfig cfg = RecastConfigFor(n);
    if (!FitGrid(input, cfg)) {
        Log::Error("The navigation mesh's ground is too large or empty for its cell size");
        return false;
    }
    // False turns off Recast's logging and timers, so its failures show only in the return values.
    rcContext ctx(false);
    Owned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
    Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!BuildPolygons(ctx, input, cfg, pmesh.p, dmesh.p)) {
        Log::Error("The navigation mesh could not be built from the level's colliders");
        return false;
    }
    // Recast leaves the flags at zero, and a default dtQueryFilter accepts only polygons with a
    // flag set, so without this no query would find any ground.
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? 1 : 0;
    unsigned char* data = nullptr;
    if (!MakeDetourData(*pmesh, *dmesh, cfg, n, data, size)) {
        Log::Error("The navigation mesh data could not be made");
        return false;
    }
    // The cache and the bake file must get the bytes before StartMesh, which gives `data` away and
    // may free it.
    built_->Keep(source, n, data, size);
    if (!bakeOut_.empty()) {
        std::string error;
        std::error_code ec;
        // The error code is not looked at, only kept from becoming an exception. A failed write is
        // logged and the build goes on, as the mesh does not depend on it.
        std::filesystem::create_directories(bakeOut_, ec);
        if (!NavMeshBake::Write(NavMeshBake::FileOf(bakeOut_, key), key, data, size, error))
            Log::Error("The navigation mesh bake " + error);
    }
    return StartMesh(data, size, n);
}

// An empty path turns that direction off. Nothing is loaded here; the folders are used from the
// next Build on.
void NavigationWorld::UseBakes(std::filesystem::path folder, std::filesystem::path writeTo) {
    bakes_ = std::move(folder);
    bakeOut_ = std::move(writeTo);
}

bool NavigationWorld::StartBaked(const NavMeshSource& source, const NavigationSettings& n,
                                 const std::filesystem::path& file, uint64_t key) {
    std::string error;
    // The key is passed along so that the file is checked against the present source and settings.
    // No result and an empty `error` means falling back to a build without a warning.
    std::optional<std::vector<unsigned char>> baked = NavMeshBake::Read(file, key, error);
    if (baked) {
        int size = int(baked->size());
        auto* data = static_cast<unsigned char*>(dtAlloc(baked->size(), DT_ALLOC_PERM));
        // Detour frees tile data with its own allocator, so the vector's memory cannot be handed
        // over and is copied into a dtAlloc buffer.
        if (data) {
            std::memcpy(data, baked->data(), baked->size());
            if (StartMesh(data, size, n)) {
                // Caches the vector's bytes, not `data`: Detour owns that buffer by now and writes
                // its links into it.
                built_->Keep(source, n, baked->data(), size);
                return true;
            }
        }
        error = file.string() + ": Detour cannot start a mesh from it";
    }
    if (!error.empty()) Log::Warning("The navigation mesh bake " + error + "; building the mesh instead");
    return false;
}

// Takes ownership of `data` whatever the outcome. Each failure ends in Clear, so a world is either
// fully started or has no mesh, query or crowd.
bool NavigationWorld::StartMesh(unsigned char* data, int size, const NavigationSettings& n) {
    navMesh_ = dtAllocNavMesh();
    // With DT_TILE_FREE_DATA the mesh owns the buffer once init succeeds, so only this branch
    // frees it directly; later failures leave that to Clear.
    if (!navMesh_ || dtStatusFailed(navMesh_->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);
        Clear();
        return false;
    }
    query_ = dtAllocNavMeshQuery();
    // The 4096 is the number of search nodes. A search that runs out of them returns the best path
    // found so far, not the full one.
    if (!query_ || dtStatusFailed(query_->init(navMesh_, 4096))) {
        Clear();
        return false;
    }
    // The largest agent radius the crowd is sized for: an agent radius of 0.4 gives 1, one of 0.75
    // gives 1.5. It must be set before MakeCrowd, which reads it now and again when the crowd
    // grows.
    crowdRadius_ = std::max(n.agentRadius * 2, 1.0f);
    // Three registered agents give 8 slots, twenty give 20, and 5000 give 4096.
    crowdCapacity_ = std::clamp(int(agents_.size()), kFirstCrowd, kMaxCrowd);
    crowd_ = MakeCrowd(crowdCapacity_);
    if (!crowd_) {
        Clear();
        return false;
    }
    // Comes last because attaching needs the finished crowd.
    Reattach();
    return true;
}

// The caller owns the result and frees it with dtFreeCrowd. The first crowd and each grown one are
// made here, so agents avoid each other in the same way after growth.
dtCrowd* NavigationWorld::MakeCrowd(int capacity) const {
    dtCrowd* crowd = dtAllocCrowd();
    if (!crowd || !crowd->init(capacity, crowdRadius_, navMesh_)) {
        if (crowd) dtFreeCrowd(crowd);
        return nullptr;
    }
    dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
    avoid.adaptiveDivs = 7;
    avoid.adaptiveRings = 2;
    // The number of refinement passes in velocity sampling, paid for each avoiding agent in each
    // step.
    avoid.adaptiveDepth = 3;
    crowd->setObstacleAvoidanceParams(0, &avoid);
    return crowd;
}

// Returns the agent's slot, or -1 without a crowd or when it can grow no further. Growth frees the
// old crowd, so dtCrowdAgent pointers taken before this call may no longer be valid.
int NavigationWorld::AddToCrowd(const float* position, const dtCrowdAgentParams& params) {
    if (!crowd_) return -1;
    int index = crowd_->addAgent(position, &params);
    if (index < 0 && GrowCrowd()) index = crowd_->addAgent(position, &params);
    return index;
}

namespace {

// Everything Detour keeps of an agent, so that a grown crowd steps it exactly as the old one would have.
void MoveAgentState(const dtCrowdAgent& from, dtCrowdAgent& to) {
    to.state = from.state;
    to.partial = from.partial;
    // reset puts the corridor at one polygon and a position, then setCorridor supplies the target
    // and path; the other way round, reset would wipe the path.
    to.corridor.reset(from.corridor.getFirstPoly(), from.corridor.getPos());
    to.corridor.setCorridor(from.corridor.getTarget(), from.corridor.getPath(), from.corridor.getPathCount());
    // The local boundary is plain data that Detour declares uncopyable only to keep it out of containers.
    std::memcpy(static_cast<void*>(&to.boundary), &from.boundary, sizeof(dtLocalBoundary));
    to.topologyOptTime = from.topologyOptTime;
    // Neighbours are stored as slot numbers, which stay right only because GrowCrowd keeps each
    // agent in its slot.
    std::copy(std::begin(from.neis), std::end(from.neis), std::begin(to.neis));
    to.nneis = from.nneis;
    to.desiredSpeed = from.desiredSpeed;
    dtVcopy(to.npos, from.npos);
    dtVcopy(to.disp, from.disp);
    dtVcopy(to.dvel, from.dvel);
    dtVcopy(to.nvel, from.nvel);
    dtVcopy(to.vel, from.vel);
    std::copy(std::begin(from.cornerVerts), std::end(from.cornerVerts), std::begin(to.cornerVerts));
    std::copy(std::begin(from.cornerFlags), std::end(from.cornerFlags), std::begin(to.cornerFlags));
    std::copy(std::begin(from.cornerPolys), std::end(from.cornerPolys), std::begin(to.cornerPolys));
    to.ncorners = from.ncorners;
    to.targetState = from.targetState;
    to.targetRef = from.targetRef;
    dtVcopy(to.targetPos, from.targetPos);
    // The handle belongs to the old crowd's path queue; in the new one it could match nothing or
    // another agent's request.
    to.targetPathqRef = DT_PATHQ_INVALID;
    // A path the old crowd's queue was still finding is asked for again in the new one.
    if (to.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH)
        to.targetState = DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE;
    to.targetReplan = from.targetReplan;
    to.targetReplanTime = from.targetReplanTime;
}

}  // namespace

// Doubles the slots, 8 to 16 and so on up to kMaxCrowd. The new crowd is complete before the old
// one is freed, so a failed allocation leaves the old one running.
bool NavigationWorld::GrowCrowd() {
    if (!crowd_ || crowdCapacity_ >= kMaxCrowd) return false;
    int capacity = std::min(crowdCapacity_ * 2, kMaxCrowd);
    dtCrowd* grown = MakeCrowd(capacity);
    if (!grown) return false;
    // Detour hands out the lowest free slot: free slots of the old crowd are held by placeholders
    // while the agents are moved, so every agent keeps its index.
    std::vector<int> placeholders;
    // A placeholder needs no ground under it: Detour gives out the slot even when it finds no
    // polygon nearby.
    const float origin[3] = {0, 0, 0};
    dtCrowdAgentParams placeholder{};
    placeholder.radius = crowdRadius_ / 2;
    placeholder.height = 1;
    for (int i = 0; i < crowdCapacity_; ++i) {
        const dtCrowdAgent* from = crowd_->getAgent(i);
        if (!from->active) {
            // With slots 0 and 2 in use and 1 free, the placeholder takes 1, so the next agent
            // lands in 2 again.
            placeholders.push_back(grown->addAgent(origin, &placeholder));
            continue;
        }
        MoveAgentState(*from, *grown->getEditableAgent(grown->addAgent(from->npos, &from->params)));
    }
    // Only after the last agent has moved; a slot freed earlier would be handed to the next agent
    // and shift its index.
    for (int index : placeholders) grown->removeAgent(index);
    dtFreeCrowd(crowd_);
    crowd_ = grown;
    crowdCapacity_ = capacity;
    return true;
}

// Frees the crowd and query before the mesh they point to. Null pointers are skipped, so it also
// works on a half-started world. The agent list, cache and bake folders survive, which lets the
// next mesh pick the same agents up.
void NavigationWorld::Clear() {
    for (NavMeshAgent* a : agents_) a->crowdIndex = -1;
    if (crowd_) dtFreeCrowd(crowd_);
    if (query_) dtFreeNavMeshQuery(query_);
    if (navMesh_) dtFreeNavMesh(navMesh_);
    crowd_ = nullptr;
    crowdCapacity_ = 0;
    query_ = nullptr;
    navMesh_ = nullptr;
    owner_ = nullptr;
}

void NavigationWorld::Reattach() {
    for (NavMeshAgent* a : agents_) a->Attach(*this);
}

void NavigationWorld::AddAgent(NavMeshAgent& agent) {
    // Adding an agent twice lists it once but attaches it again. One added before there is a mesh
    // stays listed and is attached when StartMesh runs.
    if (std::find(agents_.begin(), agents_.end(), &agent) == agents_.end()) agents_.push_back(&agent);
    agent.Attach(*this);
}

void NavigationWorld::RemoveAgent(NavMeshAgent& agent) {
    // Detaching comes before the agent is dropped from the list, while the world still knows it.
    agent.Detach(*this);
    std::erase(agents_, &agent);
}

void NavigationWorld::Update(float dt) {
    if (!crowd_ || agents_.empty()) return;
    auto list = agentScratch_.Take();
    // Iterates over a copy, so a callback that adds or removes agents cannot invalidate the loop.
    list->assign(agents_.begin(), agents_.end());
    for (NavMeshAgent* a : *list) a->BeforeCrowdUpdate(*this);
    // With no time passed the crowd is not stepped, but the agents still get both calls.
    if (dt > 0) {
        auto still = stillScratch_.Take();
        if (passStillAgents_) PassStillAgentsBy(*crowd_, crowdCapacity_, *still);
        crowd_->update(dt, nullptr);
        // Must directly follow the update: agents left without the flag would stop avoiding others
        // in later steps.
        RestoreAvoidance(*crowd_, *still);
    }
    for (NavMeshAgent* a : *list) a->AfterCrowdUpdate(*this, dt);
}

// ---- static queries ---------------------------------------------------------------------------------

bool NavMesh::HasMesh() {
    NavigationWorld* w = NavigationWorld::Current();
    return w && w->HasMesh();
}

bool NavMesh::SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int) {
    // Resets the result first, so a failed call does not leave an old hit behind.
    hit = NavMeshHit{};
    NavigationWorld* w = NavigationWorld::Current();
    // Written as a negation so that a NaN distance is refused along with negative ones.
    if (!w || !w->HasMesh() || !(maxDistance >= 0)) return false;
    float center[3] = {source.x, source.y, source.z};
    float ext[3] = {maxDistance, maxDistance, maxDistance};
    float nearest[3];
    dtPolyRef ref = 0;
    // Detour reports success even when nothing lies in the box, so the reference has to be tested
    // as well.
    if (dtStatusFailed(w->query()->findNearestPoly(center, ext, &w->filter(), &ref, nearest)) || !ref)
        return false;
    Vector3 p(nearest[0], nearest[1], nearest[2]);
    float d = Vector3::Distance(p, source);
    // The search box reaches beyond the sphere: with a maximum of 1, a point offset by 0.9 on both
    // x and z is in the box but 1.27 away.
    if (d > maxDistance) return false;
    hit = {p, d, true};
    return true;
}

// Snaps both ends to the mesh, finds the chain of polygons between them, then pulls it straight
// into corners, the first being the snapped start.
bool NavMesh::CalculatePath(Vector3 source, Vector3 target, int, NavMeshPath& path) {
    path = NavMeshPath{};
    NavigationWorld* w = NavigationWorld::Current();
    if (!w || !w->HasMesh()) return false;
    Vector3 e = w->Extents();
    float ext[3] = {e.x, e.y, e.z};
    float s[3] = {source.x, source.y, source.z}, t[3] = {target.x, target.y, target.z};
    float sp[3], tp[3];
    dtPolyRef sref = 0, tref = 0;
    dtNavMeshQuery& q = *w->query();
    q.findNearestPoly(s, ext, &w->filter(), &sref, sp);
    // The start gets no wider search: a source outside Extents of the mesh has no path.
    if (!sref) return false;
    q.findNearestPoly(t, ext, &w->filter(), &tref, tp);
    if (!tref) {
        // Far off the mesh: head for the point of the mesh nearest to it, if any lies within reach.
        float wide[3] = {50, 50, 50};
        q.findNearestPoly(t, wide, &w->filter(), &tref, tp);
        if (!tref) return false;
    }
    dtPolyRef polys[kMaxPathPolys];
    int npolys = 0;
    if (dtStatusFailed(q.findPath(sref, tref, sp, tp, &w->filter(), polys, &npolys, kMaxPathPolys)) ||
        npolys == 0)
        return false;
    float end[3];
    rcVcopy(end, tp);
    // When the chain stops short of the target's polygon, the end moves to the nearest point of
    // the last one reached, since the straight path must end inside the chain.
    if (polys[npolys - 1] != tref) q.closestPointOnPoly(polys[npolys - 1], tp, end, nullptr);
    float straight[kMaxPathPolys * 3];
    int ncorners = 0;
    q.findStraightPath(sp, end, polys, npolys, straight, nullptr, nullptr, &ncorners, kMaxPathPolys);
    for (int i = 0; i < ncorners; ++i)
        path.corners.push_back({straight[3 * i], straight[3 * i + 1], straight[3 * i + 2]});
    // `e.y` is the agent's height. With a height of 2, a target 1.5 above its snapped point still
    // counts as reached; one 3 above makes the path partial.
    bool exact = polys[npolys - 1] == tref && Vector3::Distance(Vector3(tp[0], tp[1], tp[2]), target) <= e.y;
    path.status = exact ? NavMeshPathStatus::PathComplete : NavMeshPathStatus::PathPartial;
    return true;
}

// Returns three consecutive points per triangle, taken from the detail mesh, which follows the
// ground's height more closely than the polygons.
std::vector<Vector3> NavMesh::Triangulation() {
    std::vector<Vector3> out;
    NavigationWorld* w = NavigationWorld::Current();
    if (!w || !w->HasMesh()) return out;
    const dtNavMesh& mesh = *w->navMesh();
    for (int t = 0; t < mesh.getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh.getTile(t);
        // Tile slots without a header hold no tile.
        if (!tile || !tile->header) continue;
        for (int i = 0; i < tile->header->polyCount; ++i) {
            const dtPoly& p = tile->polys[i];
            const dtPolyDetail& d = tile->detailMeshes[i];
            for (int j = 0; j < d.triCount; ++j) {
                // Each detail triangle takes four bytes: three vertex indices and one of edge
                // flags.
                const unsigned char* tri = &tile->detailTris[(d.triBase + j) * 4];
                for (int k = 0; k < 3; ++k) {
                    // Indices below vertCount name the polygon's own vertices and the rest its
                    // extra detail vertices. With four vertices, index 5 is the detail vertex at
                    // vertBase + 1.
                    const float* v = tri[k] < p.vertCount
                                         ? &tile->verts[p.verts[tri[k]] * 3]
                                         : &tile->detailVerts[(d.vertBase + tri[k] - p.vertCount) * 3];
                    out.push_back({v[0], v[1], v[2]});
                }
            }
        }
    }
    return out;
}

}  // namespace engine
