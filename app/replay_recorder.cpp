/*
 * Writes a run's input to a replay file while it is played. Open writes the header, Attach
 * installs callbacks that turn input and changes of screen, focus, pause and options into lines,
 * and Finish detaches them and adds the end line. What happens inside a frame carries the clock's
 * count, what happens between frames the count plus one. Write counts bytes, Flush marks how many
 * reached the file, and Fail cuts the file back to that mark and closes it, which ends the
 * recording.
 */
#include "app/replay_recorder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/frame_hooks.h"
#include "engine/core/log.h"
#include "engine/debug/debug_options.h"
#include "engine/platform/screen.h"
#include "engine/runtime/runtime.h"

namespace app {

namespace {
ReplayEvent Make(ReplayEvent::Type type, int64_t frame) {
    ReplayEvent e;
    e.type = type;
    e.frame = frame;
    return e;
}
}  // namespace

ReplayRecorder::~ReplayRecorder() {
    Detach();
}

bool ReplayRecorder::Open(const std::string& path, const ReplayHeader& header, std::string& error) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // ec is not looked at: if the folder is still not there, the open below fails and reports it.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    // Binary keeps the newline at one byte on Windows too. Write counts it as one, and the byte
    // counts must match the file's real size.
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_) {
        error = path + ": cannot be written: " + std::strerror(errno);
        return false;
    }
    path_ = path;
    fixedStep_ = header.fixedStep;
    // The header's screen is the starting point, so the first Screen event is written only for a
    // change from it.
    lastWidth_ = header.screenWidth;
    lastHeight_ = header.screenHeight;
    lastDpi_ = header.dpi;
    Write(HeaderLine(header));
    // Flushed at once, so a file that takes no data fails here and not in mid-run, and a later
    // Fail still leaves the header in place.
    Flush();
    if (!error_.empty()) {
        error = error_;
        return false;
    }
    return true;
}

void ReplayRecorder::Attach(engine::Runtime& runtime) {
    runtime_ = &runtime;
    auto frame = [&runtime] { return runtime.clock().FrameCount(); };
    // Subscribed before the scene exists, so the screen is noted before anything of the frame runs.
    frameToken_ = runtime.FrameBegan.Add([this, frame] {
        // Moves the mark up once a frame, so a later write failure costs only the lines since
        // then.
        Flush();
        if (engine::Screen::Width() == lastWidth_ && engine::Screen::Height() == lastHeight_ &&
            engine::Screen::Dpi() == lastDpi_)
            return;
        lastWidth_ = engine::Screen::Width();
        lastHeight_ = engine::Screen::Height();
        lastDpi_ = engine::Screen::Dpi();
        ReplayEvent e = Make(ReplayEvent::Type::Screen, frame());
        e.width = lastWidth_, e.height = lastHeight_, e.dpi = lastDpi_;
        Write(EventLine(e));
    });
    engine::EventSystem::SetDispatchObserver(
        [this, frame](engine::EventSystem::PointerKind kind, int id, engine::Vector2 p) {
            ReplayEvent e = Make(ReplayEvent::Type::Pointer, frame());
            e.pointer = kind, e.pointerId = id, e.position = p;
            Write(EventLine(e));
        });
    engine::Input::SetKeyObserver([this, frame](engine::KeyCode key, bool down) {
        ReplayEvent e = Make(ReplayEvent::Type::Key, frame());
        e.key = key, e.on = down;
        Write(EventLine(e));
    });
    // The window and its panel report these between frames; the replay sends them before the next one.
    focusToken_ = runtime.ApplicationFocus.Add([this, frame](bool on) {
        ReplayEvent e = Make(ReplayEvent::Type::Focus, frame() + 1);
        e.on = on;
        Write(EventLine(e));
    });
    engine::DebugPanelService::SetObserver(
        [this, frame](const engine::DebugOption& o, std::optional<int> value) {
            ReplayEvent e = Make(ReplayEvent::Type::Option, frame() + 1);
            e.option = o.name, e.value = value;
            Write(EventLine(e));
        });
    pauseToken_ = runtime.ApplicationPause.Add([this, frame](bool on) {
        ReplayEvent e = Make(ReplayEvent::Type::Pause, frame() + 1);
        e.on = on;
        Write(EventLine(e));
    });
}

void ReplayRecorder::Detach() {
    // A second call does nothing: Finish detaches, and the destructor does so again.
    if (!runtime_) return;
    engine::EventSystem::SetDispatchObserver({});
    engine::Input::SetKeyObserver({});
    engine::DebugPanelService::SetObserver({});
    // The recorder may outlive the runtime, so its events are touched only while the current
    // runtime is the one attached. The three static observers above are cleared either way, since
    // they hold `this`.
    if (engine::Runtime::Exists() && &engine::Runtime::Current() == runtime_) {
        runtime_->FrameBegan.Remove(frameToken_);
        runtime_->ApplicationFocus.Remove(focusToken_);
        runtime_->ApplicationPause.Remove(pauseToken_);
    }
    runtime_ = nullptr;
}

void ReplayRecorder::BeforeStep(engine::Runtime& runtime, float dt) {
    // The comparison is exact because ReplayPlayer uses kFixedStep for a frame without a Step
    // event; a step that differs at all needs its line.
    if (fixedStep_ || dt == kFixedStep) return;
    ReplayEvent e = Make(ReplayEvent::Type::Step, runtime.clock().FrameCount() + 1);
    e.dt = dt;
    Write(EventLine(e));
}

void ReplayRecorder::Write(const std::string& line) {
    if (!out_.is_open() || full_) return;
    // The 1 is the newline. A line goes in whole or not at all, and full_ stays set, so a shorter
    // line cannot slip in after the gap.
    if (bytes_ + line.size() + 1 > Replay::kMaxFileBytes) {
        full_ = true;
        engine::Log::Warning("The replay " + path_ + " is full; it stops recording here.");
        return;
    }
    bytes_ += line.size() + 1;
    out_ << line << '\n';
    if (!out_) Fail();
}

void ReplayRecorder::Flush() {
    if (!out_.is_open()) return;
    out_.flush();
    if (!out_)
        Fail();
    else
        flushedBytes_ = bytes_;
}

void ReplayRecorder::Fail() {
    // errno is read first, as the close and the resize below may change it.
    error_ = path_ + ": cannot be written: " + std::strerror(errno);
    // Closing may still push buffered bytes out, so it comes before the cut that removes them.
    out_.close();
    // A line cut off mid-way would make the whole file unreadable.
    std::error_code ec;
    std::filesystem::resize_file(path_, flushedBytes_, ec);
    engine::Log::Error(error_ + "; the recording stops here.");
}

bool ReplayRecorder::Finish(int64_t frame, const std::string& digest) {
    Detach();
    // Either Fail closed the stream and error_ is set, or there is nothing to finish, which counts
    // as success.
    if (!out_.is_open()) return error_.empty();
    if (!full_) Write(EndLine({frame, digest}));
    Flush();
    // Flush may have failed and closed the stream already.
    if (out_.is_open()) {
        out_.close();
        if (!out_) Fail();
    }
    return error_.empty();
}

bool ReplayRecorder::CopyTo(const std::string& path, int64_t frame, const std::string& digest,
                            std::string& error) {
    // The copy is made from the file, so lines still in the stream must go out first. The
    // recording itself stays open and can go on: only the copy gets an end line.
    Flush();
    if (!error_.empty()) {
        // What the recording holds is not what was played: a report with it would mislead.
        error = "the session recording stopped (" + error_ + ")";
        return false;
    }
    std::error_code ec;
    std::filesystem::copy_file(path_, path, std::filesystem::copy_options::overwrite_existing, ec);
    // A copy of another length than the flushed bytes counts as failed. The last test keeps an
    // error from file_size itself from being overwritten.
    if (!ec && std::filesystem::file_size(path, ec) != flushedBytes_ && !ec)
        ec = std::make_error_code(std::errc::file_too_large);
    if (ec) {
        error = path + ": cannot be written: " + ec.message();
        return false;
    }
    // A full recording has no end: its replay runs to the last event it holds.
    if (full_) return true;
    std::ofstream copy(path, std::ios::binary | std::ios::app);
    copy << EndLine({frame, digest}) << '\n';
    // Closed before the check, because a buffered line may fail to reach the disk only now.
    copy.close();
    if (!copy) {
        error = path + ": cannot be written: " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace app
