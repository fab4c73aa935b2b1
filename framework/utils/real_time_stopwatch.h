#pragma once
// A stopwatch over the engine's real time (the frame driver's wall clock), so it runs on while the game's
// time scale is 0 and tests step it exactly. Without a runtime it reads 0 and does not advance.
#include "engine/runtime/runtime.h"

namespace KestroUtils {

class RealTimeStopwatch {
public:
    bool IsRunning() const { return _running; }
    void Start() {
        if (_running) return;
        _startedAt = Now();
        _running = true;
    }
    void Stop() {
        if (!_running) return;
        _elapsed += Now() - _startedAt;
        _running = false;
    }
    void Reset() {
        _elapsed = 0;
        _startedAt = Now();
    }
    void Restart() {
        _elapsed = 0;
        _startedAt = Now();
        _running = true;
    }
    /// Seconds counted so far, including the running stretch.
    double ElapsedSeconds() const { return _elapsed + (_running ? Now() - _startedAt : 0.0); }

private:
    static double Now() {
        return engine::Runtime::Exists() ? engine::Runtime::Current().clock().RealtimeSinceStartup() : 0.0;
    }

    double _elapsed = 0;
    double _startedAt = 0;
    bool _running = false;
};

}  // namespace KestroUtils
