#pragma once

#include "gui/studio/project_lifecycle.h"
#include "gui/studio/project_watcher.h"
#include "gui/studio/studio_services.h"

#include <QObject>
#include <QTimer>

namespace tarvelin {

/// What follows an edit, in the editor or outside: saving, reloading, and asking for syncs and compiles.
class EditFollower : public QObject {
    Q_OBJECT

public:
    EditFollower(StudioState& state, SourceDocument& document, Navigator& navigator, CompileScheduler& compiles,
                 DbSyncQueue& syncs, ProjectLifecycle& lifecycle, const ProjectHolds& holds, Notifier& notifier);

    /// The user changed the source editor's text: save it to its file, then sync and compile soon.
    void on_source_edited(std::string_view text);
    /// Files changed outside: reload each project once, refresh the editor if it shows one, then sync and compile.
    void on_files_changed(const ChangedPaths& batch);
    /// A compile result arrived; a save that failed stays the project's error until a save succeeds.
    void keep_save_error(const ProjectKey& key);

private:
    /// Says where a save or a reload kept both the typed text and another program's.
    void tell_conflicts();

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
};

} // namespace tarvelin
