#pragma once
// Writes a run's replay while it plays (see replay_file.h). It listens where every input reaches the
// game, whoever fed it: pointer inputs as the event system dispatches them, key changes as the frame
// takes them in, the screen at each frame's start, focus and pause as the window reports them, debug
// options set or pressed on the panel, and the step the loop takes. Each frame's lines are flushed when the
// next one begins, so a crash loses at most that frame. At Replay::kMaxFileBytes the recording stops growing
// and says so in the log. A write that fails (a full disk, a file-size limit) stops the recording too, with
// one error in the log; the file is cut back to the last whole frame, so it still loads.
#include <fstream>
#include <string>

#include "app/replay_file.h"
#include "engine/core/event.h"

namespace engine {
class Runtime;
}

namespace app {

class ReplayRecorder {
public:
    ReplayRecorder() = default;
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    /// Creates `path` (its folder too) and writes the header; false with `error` naming the file.
    bool Open(const std::string& path, const ReplayHeader& header, std::string& error);
    /// Starts listening; once the runtime exists, before its scene is built.
    void Attach(engine::Runtime& runtime);
    /// Before the step of the runtime's next frame, with the step the loop is about to take.
    void BeforeStep(engine::Runtime& runtime, float dt);
    /// Stops listening, writes the end line and closes the file; false when some of the recording could
    /// not be written (Error() says why).
    bool Finish(int64_t frame, const std::string& digest);
    /// Copies what was recorded so far to `path`, closed with an end line of its own (a bug report).
    bool CopyTo(const std::string& path, int64_t frame, const std::string& digest, std::string& error);

    const std::string& Path() const { return path_; }
    bool IsOpen() const { return out_.is_open(); }
    /// Why the recording stopped short of what was played; empty while every write went through.
    const std::string& Error() const { return error_; }

private:
    void Write(const std::string& line);
    void Flush();
    void Fail();
    void Detach();

    std::ofstream out_;
    std::string path_;
    bool fixedStep_ = true;
    bool full_ = false;
    std::size_t bytes_ = 0;
    std::size_t flushedBytes_ = 0;  // what is known to be in the file
    std::string error_;
    int lastWidth_ = 0, lastHeight_ = 0;
    float lastDpi_ = 0;
    engine::Runtime* runtime_ = nullptr;
    engine::EventToken frameToken_, focusToken_, pauseToken_;
};

}  // namespace app
