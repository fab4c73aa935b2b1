#pragma once
// Agents that stand still through a crowd update: Detour samples an avoiding velocity for every walking
// agent, and for one that wants no velocity at all every sample is the zero velocity. Such agents are
// let through the crowd's velocity planning for that one update, and what comes out is the same.
#include <vector>

class dtCrowd;

namespace engine {

/// Takes obstacle avoidance away from the agents of `crowd` (slots below `capacity`) that will stand
/// still in its next update and puts their slots in `slots`; RestoreAvoidance gives it back afterwards.
void PassStillAgentsBy(dtCrowd& crowd, int capacity, std::vector<int>& slots);
void RestoreAvoidance(dtCrowd& crowd, const std::vector<int>& slots);

}  // namespace engine
