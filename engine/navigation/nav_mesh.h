#pragma once
// The navigation mesh of the running scene (Recast/Detour): built from the colliders of a level when the
// level's NavMeshSurface wakes, dropped when it goes. Queries snap points to the mesh and find paths.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/scratch_list.h"
#include "engine/math/vector.h"

class dtCrowd;
struct dtCrowdAgentParams;
class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {

class GameObject;
class NavMeshAgent;
class NavMeshCache;
struct NavigationSettings;

struct NavMeshHit {
    Vector3 position;
    float distance = 0;
    bool hit = false;
};

enum class NavMeshPathStatus { PathComplete = 0, PathPartial = 1, PathInvalid = 2 };

struct NavMeshPath {
    std::vector<Vector3> corners;
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
};

/// Triangles the mesh is built from: walkable ground, and solid obstacles that carve it.
struct NavMeshSource {
    std::vector<Vector3> triangles;  // three corners each
    std::vector<bool> walkable;      // one per triangle
};

class NavMesh {
public:
    static constexpr int AllAreas = -1;

    /// The nearest point on the mesh within `maxDistance` of `source`.
    static bool SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask = AllAreas);
    /// A path between two points on (or near) the mesh; false when no path starts there at all.
    static bool CalculatePath(Vector3 source, Vector3 target, int areaMask, NavMeshPath& path);
    /// Whether a mesh exists now.
    static bool HasMesh();
    /// The mesh's triangles, for drawing.
    static std::vector<Vector3> Triangulation();
};

/// The per-runtime navigation state: the mesh, its query, the crowd of agents.
class NavigationWorld {
public:
    NavigationWorld();
    ~NavigationWorld();
    NavigationWorld(const NavigationWorld&) = delete;
    NavigationWorld& operator=(const NavigationWorld&) = delete;

    static NavigationWorld* Current();

    /// Builds the mesh from the colliders under `root` (all when null); false (logged) when nothing walkable.
    /// Geometry this world has built a mesh from before gets that mesh back (NavMeshCache).
    bool Build(const GameObject* root);
    bool Build(const NavMeshSource& source);
    /// Before building, looks for a bake of the same source in `folder` (NavMeshBake): a damaged one is
    /// reported and the mesh built. With `writeTo`, a bake of every mesh built is written there.
    void UseBakes(std::filesystem::path folder, std::filesystem::path writeTo = {});
    void Clear();
    bool HasMesh() const { return navMesh_ != nullptr; }
    /// What built the mesh now in use; a surface clears the mesh only when it is its own.
    const void* Owner() const { return owner_; }
    void SetOwner(const void* owner) { owner_ = owner; }

    void AddAgent(NavMeshAgent& agent);
    void RemoveAgent(NavMeshAgent& agent);
    /// Puts an agent in the crowd, growing the crowd when it is full; its slot, or -1.
    int AddToCrowd(const float* position, const dtCrowdAgentParams& params);
    /// Slots in the crowd now; it starts at the agents the level has and doubles as more come.
    int CrowdCapacity() const { return crowdCapacity_; }
    /// Moves the crowd by `dt` and writes the agents' poses to their transforms.
    void Update(float dt);
    /// Whether agents that stand still skip the crowd's velocity sampling (on; the outcome is the same,
    /// which is what turning it off is for).
    void SetPassStillAgents(bool on) { passStillAgents_ = on; }

    dtNavMesh* navMesh() const { return navMesh_; }
    dtNavMeshQuery* query() const { return query_; }
    dtCrowd* crowd() const { return crowd_; }
    const dtQueryFilter& filter() const;
    /// Half size of the box searched for the nearest polygon.
    Vector3 Extents() const;
    static NavMeshSource Collect(const GameObject* root);

private:
    /// Takes the built tile data (Detour frees it) and starts the query and the crowd on it.
    bool StartMesh(unsigned char* data, int size, const NavigationSettings& n);
    /// Starts the mesh from the bake at `file`; false when there is none or it is refused (logged).
    bool StartBaked(const NavMeshSource& source, const NavigationSettings& n,
                    const std::filesystem::path& file, uint64_t key);
    void Reattach();
    /// A crowd of `capacity` slots on the mesh, with the world's avoidance settings; null on failure.
    dtCrowd* MakeCrowd(int capacity) const;
    /// Moves every agent to a crowd twice the size, each in its own slot with its state.
    bool GrowCrowd();

    dtNavMesh* navMesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    dtCrowd* crowd_ = nullptr;
    int crowdCapacity_ = 0;
    float crowdRadius_ = 0;  // the largest agent radius the crowd's neighbour grid is made for
    std::unique_ptr<dtQueryFilter> filter_;
    std::vector<NavMeshAgent*> agents_;
    /// The agents of one update: one may leave the world while the others are moved.
    ScratchList<NavMeshAgent*> agentScratch_;
    ScratchList<int> stillScratch_;  // crowd slots let through velocity planning this update
    bool passStillAgents_ = true;
    const void* owner_ = nullptr;
    std::unique_ptr<NavMeshCache> built_;
    std::filesystem::path bakes_, bakeOut_;
};

}  // namespace engine
