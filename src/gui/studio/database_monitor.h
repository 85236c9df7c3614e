#pragma once

#include "base/file_descriptor.h"
#include "base/paths.h"
#include "base/result.h"

#include <QObject>

#include <functional>
#include <map>

class QSocketNotifier;

namespace tarvelin {

/// The store's part in watching the database: where it lives and how to create it.
struct StoreHooks {
    std::function<Result<Path>()> default_path;
    /// Opens the store at a path, creating the file and its tables when absent.
    std::function<Result<>(const Path&)> create_at;
};

/// Watches the window's database file and tells when it vanishes or comes back. Without hooks it watches nothing.
class DatabaseMonitor : public QObject {
    Q_OBJECT

public:
    explicit DatabaseMonitor(StoreHooks hooks);
    ~DatabaseMonitor() override;

    /// Finds the database, creates it when absent, and starts watching it.
    void init_default_database_watcher();
    /// Compares what is on disk with what was there. Emits `vanished` or `returned` on a change.
    void reconcile_database_presence();
    /// Creates the database afresh at its path. On failure the error stays for the missing screen.
    Result<> reinitialize_database();

    const std::optional<Path>& database_path() const { return database_path_; }
    bool present() const { return present_; }
    bool missing() const { return missing_; }
    const std::optional<std::string>& database_error() const { return database_error_; }

signals:
    void vanished();
    void returned();

private:
    void rebuild_database_watcher();
    void read_events();

    StoreHooks hooks_;
    std::optional<Path> database_path_;
    bool present_ = false;
    bool missing_ = false;
    std::optional<std::string> database_error_;
    FileDescriptor inotify_;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<int> watches_;
    bool gathering_ = false;
};

} // namespace tarvelin
