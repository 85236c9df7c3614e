#pragma once

#include "base/file_descriptor.h"
#include "base/paths.h"

#include <QObject>
#include <QTimer>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>

class QSocketNotifier;

namespace tarvelin {

/// What to watch of one open project.
struct WatchedProject {
    Path root;
    /// The folder the sources are discovered in.
    Path source_folder;
    Path config_path;
    bool missing = false;

    bool operator==(const WatchedProject&) const = default;
};

/// A batch of changed paths, in order of arrival, each once.
struct ChangedPaths {
    std::vector<Path> paths;
    /// The kernel dropped events: anything may have changed.
    bool overflowed = false;
};

/// Watches the open projects through inotify, since a plain file watcher is not recursive, names no changed child
/// and loses files that an editor replaces by renaming. Source and configuration files are reported, and so are the
/// project folders and source folders themselves, the folders between the two, and the folders inside source folders.
/// Reports come in batches, 120 ms after the first change of a burst; paths waiting in a batch survive a rebuild.
class ProjectWatcher : public QObject {
    Q_OBJECT

public:
    ProjectWatcher();
    ~ProjectWatcher() override;

    /// Watches these projects from now on. Watches that stay are kept, which is cheap on a tab switch; the same
    /// projects again, with their folders as they were and no watch lost since, change nothing and cost no listing.
    void rebuild_watchers(const std::vector<WatchedProject>& projects);
    /// The folders and files being watched, for tests.
    std::vector<Path> watched() const;
    /// How many rebuilds looked at the projects' folders afresh, for tests.
    std::size_t listings() const { return listings_; }

signals:
    void changed(tarvelin::ChangedPaths batch);
    /// A message source file changed, told at once, as the batch that will report it starts to gather: the first
    /// change of each file in a batch.
    void noticed(const tarvelin::Path& path);

private:
    struct Watch {
        Path path;
        bool recursive = false;
    };

    void read_events();
    void add(const Path& path, bool recursive);
    void add_tree(const Path& folder);
    void report(const Path& path);
    bool wanted(const Path& path, bool is_folder, bool inside_sources) const;
    /// Whether a root, source folder or configuration that was not there at the last rebuild is there now.
    bool any_appeared() const;

    FileDescriptor inotify_;
    QSocketNotifier* notifier_ = nullptr;
    std::map<int, Watch> watches_;
    /// What `rebuild_watchers` asked for: path → recursive.
    std::map<Path, bool> wanted_watches_;
    /// Project roots, their parents, the source folders and the folders between root and sources, which are reported
    /// even without a known extension.
    std::vector<Path> filter_set_;
    /// Their tidy spellings, which a path reported is looked up by: compared one by one, the filters of a hundred
    /// projects were a tenth of an edit's work on the window's thread.
    std::unordered_set<std::string> filter_names_;
    /// The tidy spellings of the projects' configurations.
    std::unordered_set<std::string> config_names_;
    /// What the last rebuild was asked, with whether each project's root, source folder and configuration existed:
    /// a folder that appears or goes asks for other watches.
    std::vector<WatchedProject> rebuilt_for_;
    std::vector<bool> existed_;
    /// A watch went, or a folder came, went or moved, since that rebuild.
    bool watch_lost_ = false;
    /// An event since that rebuild named a project's folder, configuration or a folder near them.
    bool looked_at_again_ = false;
    std::size_t listings_ = 0;
    std::vector<Path> pending_;
    bool overflowed_ = false;
    QTimer batch_timer_;
};

} // namespace tarvelin
