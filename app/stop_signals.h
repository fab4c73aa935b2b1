#pragma once
// Ctrl-C (SIGINT) and SIGTERM for the headless game: the run stops after its frame and quits as on a
// normal exit (quit notification, saves). The window needs none of this: SDL turns both into its quit
// event, unless a handler was set before it started.
namespace app {

/// From now on the first SIGINT or SIGTERM asks the run to stop; a second one ends the process at once,
/// as it would have without this.
void CatchStopSignals();
/// The signal that asked the run to stop, or 0.
int StopSignal();

}  // namespace app
