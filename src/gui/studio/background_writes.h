#pragma once

#include "base/paths.h"
#include "base/result.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

/// The window's writes of the user's files that wait on the disk, such as the configuration form's: each is made and
/// flushed in the background, one at a time, and what follows it is taken on the UI thread once it is done.
class BackgroundWrites {
public:
    BackgroundWrites() = default;
    /// Waits for the write under way, and makes the one waiting for it, so that the last edit reaches its file with
    /// the window; what was to follow them is dropped.
    ~BackgroundWrites();
    BackgroundWrites(const BackgroundWrites&) = delete;
    BackgroundWrites& operator=(const BackgroundWrites&) = delete;

    /// Does `work`, which writes the user's files and waits on the disk, once the write under way is done; `done` is
    /// then told on the UI thread how it went. Of the writes asked for meanwhile only the last is made, as each
    /// holds whole files: those it overtakes are dropped, with what was to follow them.
    void write(std::function<Result<>()> work, std::function<void(const Result<>& saved)> done);
    /// `write` that gives `path` the text, synced, as `save_file` does.
    void write(Path path, std::string text, std::function<void(const Result<>& saved)> done);
    /// Whether a write is under way.
    bool writing() const { return under_way_ != nullptr; }
    /// Waits for the write under way and takes what follows it, as before what must see the file as it leaves it.
    void finish();
    /// Does `then` on the UI thread once no write is under way: at once when none is.
    void when_done(std::function<void()> then);

private:
    struct Write;
    struct Waiting {
        std::function<Result<>()> work;
        std::function<void(const Result<>&)> done;
    };
    void start(Waiting write);
    /// Takes what follows the write under way, if it is done, and starts the one waiting.
    void take();

    std::shared_ptr<Write> under_way_;
    std::optional<Waiting> waiting_;
    std::vector<std::function<void()>> when_done_;
};

} // namespace tarvelin
