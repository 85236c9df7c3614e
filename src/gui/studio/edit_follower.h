#pragma once

#include "gui/studio/background.h"
#include "gui/studio/project_lifecycle.h"
#include "gui/studio/project_watcher.h"
#include "gui/studio/studio_services.h"

#include <QObject>
#include <QTimer>

#include <chrono>

namespace tarvelin {

/// What follows an edit, in the editor or outside: saving, reloading, and asking for syncs and compiles.
class EditFollower : public QObject {
    Q_OBJECT

public:
    EditFollower(StudioState& state, SourceDocument& document, Navigator& navigator, CompileScheduler& compiles,
                 DbSyncQueue& syncs, ProjectLifecycle& lifecycle, const ProjectHolds& holds, Notifier& notifier);

    ~EditFollower() override;

    /// The user changed the source editor's text: save it to its file, then sync and compile soon.
    void on_source_edited(std::string_view text);
    /// Writes the editor's file, deleted or moved, again with what the editor holds, as the user asked.
    void recreate_source();
    /// Files changed outside: reload each project once, refresh the editor if it shows one, then sync and compile.
    /// The disk is read in the background; batches that come meanwhile are taken together once it is done.
    void on_files_changed(const ChangedPaths& batch);
    /// Whether a batch is being read.
    bool reading_changes() const { return batch_task_.running(); }
    /// A compile result arrived; a save that failed stays the project's error until a save succeeds.
    void keep_save_error(const ProjectKey& key);

    /// Drops the results of the work under way and asks it to stop, as the window does before it goes: none
    /// reaches the window after this.
    void cancel_background_work();

private:
    /// What a batch needs read, taken from the window's state.
    struct BatchRequest {
        struct Change {
            Path path;
            /// The open projects it concerns and that are not held by an assistant's turn.
            std::vector<ProjectKey> projects;
            /// What the window itself wrote there just before: the change is that write's while the file holds it.
            std::shared_ptr<const std::string> own_write;
        };
        struct Project {
            ProjectKey key;
            Path config_path;
            std::vector<OutsideFolder> allowed;
            /// Its reads when asked: one read since on the UI thread makes this one stale.
            std::uint64_t config_reads = 0;
        };
        std::vector<Change> changes;
        std::vector<Project> projects;
        bool overflowed = false;
        /// A look again at the editor's file, for the editor alone: its projects built and stored what it holds when
        /// the change was reported.
        bool editor_only = false;
        /// The editor's file, when a change may concern it, the boundary it is read within, and the document's
        /// revision then.
        std::optional<Path> editor_file;
        std::optional<ProjectBoundary> editor_boundary;
        std::uint64_t editor_revision = 0;
    };
    /// What the background found.
    struct BatchRead {
        /// By change: whether it was the window's own write.
        std::vector<bool> own;
        /// By project of the request: none for a project that only the window's own writes concerned.
        std::vector<std::optional<LoadedProject::Reread>> projects;
        std::optional<Result<SeenFile>> editor_file;
    };
    /// `on_files_changed`, or with `editor_only` a look again at the editor's file alone.
    void read_changes(const ChangedPaths& batch, bool editor_only);
    static BatchRead read_batch(const BatchRequest& request);
    /// Takes what it uses out of `read`.
    void apply_batch(const BatchRequest& request, BatchRead& read);

    /// A save of the editor's text is done: sync and compile what it wrote.
    void after_saved(const Path& path, const Result<bool>& saved);
    /// Says where a save or a reload kept both the typed text and another program's.
    void tell_conflicts();
    /// Starts looking at a file someone emptied, if the document watches one.
    void watch_emptied();
    /// How long the editor leaves a file someone is writing before it looks again.
    std::chrono::milliseconds settle_wait() const;

    StudioState& state_;
    SourceDocument& document_;
    Navigator& navigator_;
    CompileScheduler& compiles_;
    DbSyncQueue& syncs_;
    ProjectLifecycle& lifecycle_;
    const ProjectHolds& holds_;
    Notifier& notifier_;
    /// Changes of projects an assistant's turn holds, waiting for its quiet time to end.
    std::vector<Path> deferred_paths_;
    QTimer deferred_timer_;
    TaskHandle batch_task_;
    /// What was reported while a batch was read.
    std::optional<ChangedPaths> waiting_;
    /// The editor's file, when another program changed it while a save was under way: read again after the save.
    std::optional<Path> read_after_save_;
    /// Looks again at the editor's file that someone was writing: saves what was typed meanwhile, or reads it.
    QTimer settle_timer_;
    std::optional<Path> read_once_settled_;
    /// That look, when it came while a batch was read.
    std::optional<Path> look_waiting_;
    /// Looks, while the document watches one, at the file someone emptied, which no name leads to: no watcher reports
    /// what they write into it.
    QTimer emptied_timer_;
    /// The project whose file the editor's saves write.
    ProjectKey saving_for_{};
    /// When the last key was typed, which the compile after its save waits from.
    std::chrono::steady_clock::time_point typed_at_{};
};

} // namespace tarvelin
