#pragma once

#include "gui/studio/background.h"
#include "gui/studio/studio_state.h"

#include <functional>

namespace tarvelin {

/// Keeps the window's session in its settings copy and the settings file, and brings the saved session back.
class SessionController {
public:
    /// `settings_path` gives the file to write, none to write nothing; by default the user's.
    explicit SessionController(StudioState& state,
                               std::function<std::optional<Path>()> settings_path = GuiSettings::config_path);
    SessionController(const SessionController&) = delete;
    ~SessionController();

    /// Opens what the saved session had open, then the start-up paths, and makes the saved project active.
    /// Returns the projects to sync and compile now, each once. Nothing is written meanwhile.
    std::vector<ProjectKey> restore(const std::vector<Path>& startup_paths);
    /// The start-up paths that the last `restore` could not open, each with why.
    const std::vector<std::pair<Path, TarvelinError>>& startup_failures() const { return startup_failures_; }

    /// Writes the session and layout now.
    void persist_session();
    /// Writes them 300 ms after the last of a burst of requests.
    void schedule_session_save();
    /// Writes the settings as they stand, after the recent list changed: on a thread of the process's, after the
    /// writes asked before, so that the UI thread never waits for the disk.
    void save_settings(std::string_view failure_event);

    /// The chat draft to save; filled in by the assistant panel once it exists.
    std::function<std::string()> chat_draft;
    /// Tells the window that the settings, and the answers in them, did not reach the file; once, until a write
    /// succeeds again.
    std::function<void(const std::string& error)> write_failed;

private:
    SavedWorkspaceSession current_session() const;
    std::optional<SavedActiveDocument> saved_document(const LoadedProject& project) const;
    void restore_document(LoadedProject& project, const SavedProjectSession& saved,
                          std::vector<ProjectKey>& compile_list);

    StudioState& state_;
    std::function<std::optional<Path>()> settings_path_;
    Debouncer debounced_save_;
    std::vector<std::pair<Path, TarvelinError>> startup_failures_;
};

/// Adds a key to a list that holds each once.
void add_once(std::vector<ProjectKey>& keys, const ProjectKey& key);

} // namespace tarvelin
