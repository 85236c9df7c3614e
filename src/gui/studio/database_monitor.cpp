#include "gui/studio/database_monitor.h"

#include "base/log.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/inotify.h>

#include <array>

namespace tarvelin {

DatabaseMonitor::DatabaseMonitor(StoreHooks hooks) : hooks_(std::move(hooks)) {}

DatabaseMonitor::~DatabaseMonitor() = default;

void DatabaseMonitor::init_default_database_watcher() {
    if (!hooks_.default_path || !hooks_.create_at)
        return;
    const Result<Path> path = hooks_.default_path();
    if (!path)
        return;
    if (!is_file(*path)) {
        if (const Result<> created = hooks_.create_at(*path); !created)
            log_warning("failed to initialize local SQLite database on startup error={} path={}",
                        created.error().text(), display_path(*path));
    }
    present_ = is_file(*path);
    database_path_ = *path;
    rebuild_database_watcher();
}

void DatabaseMonitor::rebuild_database_watcher() {
    // Often called from the notifier's own signal, so it goes later, and is silenced before its file closes.
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    watches_.clear();
    inotify_ = FileDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!database_path_ || !inotify_) {
        if (database_path_)
            log_warning("failed to initialize database filesystem watcher error={}", std::strerror(errno));
        return;
    }
    // The folders too: a file deleted with its folder, or created again by rename, reports nothing of its own.
    const Path parent = database_path_->parent_path();
    for (const Path& path : {parent.parent_path(), parent, *database_path_}) {
        if (!path_exists(path))
            continue;
        const int watch = ::inotify_add_watch(inotify_.get(), path.c_str(),
                                              IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                                  IN_MOVE_SELF | IN_ATTRIB);
        if (watch >= 0)
            watches_.push_back(watch);
    }
    notifier_ = new QSocketNotifier(inotify_.get(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &DatabaseMonitor::read_events);
}

void DatabaseMonitor::read_events() {
    alignas(inotify_event) std::array<char, 16 * 1024> buffer;
    while (::read(inotify_.get(), buffer.data(), buffer.size()) > 0) {
    }
    // A deletion or creation comes as several events, often in more than one folder: one look after them all.
    if (gathering_)
        return;
    gathering_ = true;
    QTimer::singleShot(std::chrono::milliseconds(150), this, [this] {
        gathering_ = false;
        reconcile_database_presence();
    });
}

void DatabaseMonitor::reconcile_database_presence() {
    if (!database_path_)
        return;
    const bool exists = is_file(*database_path_);
    if (exists && (missing_ || !present_)) {
        present_ = true;
        missing_ = false;
        database_error_.reset();
        rebuild_database_watcher();
        emit returned();
    } else if (!exists && present_) {
        present_ = false;
        missing_ = true;
        database_error_.reset();
        log_warning("local SQLite database was deleted while the app was running path={}",
                    display_path(*database_path_));
        emit vanished();
        rebuild_database_watcher();
    } else if (!exists) {
        // Still absent, but a folder on its way may have come: watch it, or the file's creation in it goes unseen.
        rebuild_database_watcher();
    }
}

Result<> DatabaseMonitor::reinitialize_database() {
    if (!database_path_ || !hooks_.create_at)
        return {};
    if (Result<> created = hooks_.create_at(*database_path_); !created) {
        log_warning("failed to re-initialize local SQLite database error={} path={}", created.error().text(),
                    display_path(*database_path_));
        database_error_ = created.error().text();
        return created;
    }
    present_ = true;
    missing_ = false;
    database_error_.reset();
    rebuild_database_watcher();
    return {};
}

} // namespace tarvelin
