#include "engine/navigation/crowd_still_agents.h"

#include <recastnavigation/DetourCrowd.h>

#include <cmath>

namespace engine {

namespace {

bool IsZero(const float* v) {
    return v[0] == 0 && v[1] == 0 && v[2] == 0;
}

// An agent asked to stand (a zero velocity) has its separation from its neighbours scaled to its desired
// speed of zero, which leaves a signed zero: unless the separation itself is so small that its square
// is lost below the smallest float, when Detour leaves it unscaled. That takes neighbours whose x or z
// differ from the agent's by a sliver (the bound has a margin over the one the separation's weights
// allow); with none, the agent's desired velocity after steering is zero.
bool SeparationLeavesNoSpeck(const dtCrowdAgent& ag, dtCrowd& crowd, int capacity) {
    if (!(ag.params.updateFlags & DT_CROWD_SEPARATION)) return true;
    float weight = std::fabs(ag.params.separationWeight);
    if (weight == 0) return true;
    float range = ag.params.collisionQueryRange;
    if (!std::isfinite(weight) || !std::isfinite(range) || range <= 0) return false;
    const float sliver = std::ldexp(range / weight, -20);
    for (int i = 0; i < capacity; ++i) {
        const dtCrowdAgent* other = crowd.getAgent(i);
        if (!other->active || other == &ag) continue;
        for (int axis : {0, 2}) {
            float d = std::fabs(ag.npos[axis] - other->npos[axis]);
            if (d != 0 && !(d >= sliver)) return false;
        }
    }
    return true;
}

// Whether the agent's velocity planning this update would sample only the zero velocity: its desired
// speed and velocity after steering are zero. An agent with a velocity request gets that velocity; one
// without a target keeps its desired speed, and its desired velocity is zero or at most its separation
// (both are asked for, whichever steering does with such an agent). The zero chosen may differ in sign
// from the desired velocity's, which integration cannot tell apart: the velocity is never a negative zero.
bool StandsStill(const dtCrowdAgent& ag, dtCrowd& crowd, int capacity) {
    if (!ag.active || ag.state != DT_CROWDAGENT_STATE_WALKING) return false;
    if (!(ag.params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE)) return false;
    if (ag.targetState == DT_CROWDAGENT_TARGET_NONE)
        return ag.desiredSpeed == 0 && IsZero(ag.dvel) && SeparationLeavesNoSpeck(ag, crowd, capacity);
    if (ag.targetState == DT_CROWDAGENT_TARGET_VELOCITY)
        return IsZero(ag.targetPos) && SeparationLeavesNoSpeck(ag, crowd, capacity);
    return false;
}

}  // namespace

void PassStillAgentsBy(dtCrowd& crowd, int capacity, std::vector<int>& slots) {
    for (int i = 0; i < capacity; ++i) {
        dtCrowdAgent* ag = crowd.getEditableAgent(i);
        if (!StandsStill(*ag, crowd, capacity)) continue;
        ag->params.updateFlags &= ~DT_CROWD_OBSTACLE_AVOIDANCE;
        slots.push_back(i);
    }
}

void RestoreAvoidance(dtCrowd& crowd, const std::vector<int>& slots) {
    for (int i : slots) crowd.getEditableAgent(i)->params.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
}

}  // namespace engine
