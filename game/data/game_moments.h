#pragma once
// The moments of play that the player should hear or feel (and later see called out): raised by the code
// where each one happens, heard by the game's sound and vibration components. One event for all of them,
// so a new listener sees every moment in one place.
#include "engine/core/event.h"

namespace Game::Scripts::Feedback {

enum class Moment {
    AteFastFood,
    /// A vegetable or a wall: both make a character smaller.
    AteVegetable,
    Grew,
    Shrank,
    Jumped,
    /// Back on the ground after a jump.
    Landed,
    /// A character or a ball squashed under a jumper.
    Squashed,
    /// A landing that did the target no harm: it was bigger.
    BouncedOff,
    Eliminated,
    /// One coin of the reward reached the counter; `index` counts them from 0.
    CoinArrived,
    /// The last coin arrived: the reward is the player's.
    CoinsCredited,
    ButtonClicked,
    PopupOpened,
    StickPressed,
};

struct MomentInfo {
    /// The player did it or had it done to her; enemies' moments are quieter and never vibrate.
    bool involvesPlayer = true;
    int index = 0;
};

class GameMoments {
public:
    /// Handlers are added by scene components and removed when they go.
    static inline engine::Event<Moment, const MomentInfo&> Happened;
    static void Raise(Moment moment, MomentInfo info = {}) { Happened.Raise(moment, info); }
};

}  // namespace Game::Scripts::Feedback
