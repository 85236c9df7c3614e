#include "gui/studio/project_watcher.h"

#include "base/log.h"

#include <QSocketNotifier>

#include <sys/inotify.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace tarvelin {
namespace {

constexpr std::uint32_t kEvents =
    IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr auto kBatchDelay = std::chrono::milliseconds(120);

bool has_source_extension(const Path& path) {
    const std::string extension = extension_of(path);
    return extension == "toml" || extension == "mf2" || extension == "ftl";
}

/// Every folder inside `folder`, itself included, without following links out of it.
std::vector<Path> folders_in(const Path& folder) {
    std::vector<Path> folders;
    if (!is_folder(folder))
        return folders;
    folders.push_back(folder);
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::skip_permission_denied, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        if (entry->is_directory(error) && !entry->is_symlink(error))
            folders.push_back(entry->path());
    }
    return folders;
}

} // namespace

ProjectWatcher::ProjectWatcher() : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    batch_timer_.setSingleShot(true);
    batch_timer_.setInterval(kBatchDelay);
    connect(&batch_timer_, &QTimer::timeout, this, [this] {
        ChangedPaths batch{std::exchange(pending_, {}), std::exchange(overflowed_, false)};
        emit changed(std::move(batch));
    });
    if (!inotify_) {
        log_warning("failed to initialize filesystem watcher error={}", std::strerror(errno));
        return;
    }
    notifier_ = new QSocketNotifier(inotify_.get(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ProjectWatcher::read_events);
}

ProjectWatcher::~ProjectWatcher() = default;

void ProjectWatcher::rebuild_watchers(const std::vector<WatchedProject>& projects) {
    // Every edit reaches here: among many projects, listing each one's folders again was most of its cost, and
    // looking at each one's folders a tenth of it. A folder that was there when last looked at is watched, and so is
    // the folder it is in: it goes with an event, which has it looked at again. One that was not may come unseen.
    if (!watch_lost_ && !looked_at_again_ && projects == rebuilt_for_ && !any_appeared())
        return;
    std::vector<bool> existed;
    existed.reserve(3 * projects.size());
    for (const WatchedProject& project : projects) {
        for (const Path* path : {&project.root, &project.source_folder, &project.config_path})
            existed.push_back(path_exists(*path));
    }
    looked_at_again_ = false;
    if (!watch_lost_ && projects == rebuilt_for_ && existed == existed_)
        return;
    ++listings_;
    rebuilt_for_ = projects;
    existed_ = std::move(existed);
    watch_lost_ = false;
    std::map<Path, bool> wanted;
    filter_set_.clear();
    const auto want = [&](const Path& path, bool recursive) {
        if (path_exists(path))
            wanted[tidy_path(path)] |= recursive;
    };
    for (const WatchedProject& project : projects) {
        for (const Path& root : {project.root, canonical_or_given(project.root)}) {
            filter_set_.push_back(root);
            if (root.has_parent_path())
                filter_set_.push_back(root.parent_path());
        }
        // The source folder itself moved or removed: its parent's event names it, and its own carries no folder flag.
        const Path source_folder = tidy_path(project.source_folder);
        for (const Path& folder : {source_folder, canonical_or_given(project.source_folder)})
            filter_set_.push_back(folder);
        // So does every folder on the way down from the root, each watched for the next one's move or removal.
        if (const std::optional<Path> below = path_below(source_folder, tidy_path(project.root))) {
            Path folder = tidy_path(project.root);
            for (const Path& part : below->parent_path()) {
                if (part == "..")
                    break;
                folder /= part;
                filter_set_.push_back(folder);
                filter_set_.push_back(canonical_or_given(folder));
                want(folder, false);
            }
        }
        if (project.root.has_parent_path())
            want(project.root.parent_path(), false);
        want(project.root, false);
        if (!project.missing) {
            want(project.source_folder, true);
            want(project.config_path, false);
        }
    }
    filter_names_.clear();
    for (const Path& entry : filter_set_)
        filter_names_.insert(tidy_path(entry).native());
    config_names_.clear();
    for (const WatchedProject& project : projects) {
        for (const Path& config : {project.config_path, canonical_or_given(project.config_path)})
            config_names_.insert(tidy_path(config).native());
    }
    if (!inotify_)
        return;

    std::set<Path> concrete;
    for (const auto& [path, recursive] : wanted) {
        if (!recursive) {
            concrete.insert(path);
            continue;
        }
        for (Path& folder : folders_in(path))
            concrete.insert(std::move(folder));
    }
    for (auto watch = watches_.begin(); watch != watches_.end();) {
        if (!concrete.contains(watch->second.path)) {
            ::inotify_rm_watch(inotify_.get(), watch->first);
            watch = watches_.erase(watch);
        } else {
            ++watch;
        }
    }
    wanted_watches_ = std::move(wanted);
    for (auto& [descriptor, watch] : watches_)
        watch.recursive = false;
    for (const auto& [path, recursive] : wanted_watches_) {
        if (!recursive) {
            add(path, false);
            continue;
        }
        add_tree(path);
    }
}

bool ProjectWatcher::any_appeared() const {
    for (std::size_t project = 0; project < rebuilt_for_.size(); ++project) {
        const WatchedProject& watched = rebuilt_for_[project];
        const std::array paths{&watched.root, &watched.source_folder, &watched.config_path};
        for (std::size_t each = 0; each < paths.size(); ++each) {
            if (!existed_[3 * project + each] && path_exists(*paths[each]))
                return true;
        }
    }
    return false;
}

std::vector<Path> ProjectWatcher::watched() const {
    std::vector<Path> paths;
    for (const auto& [descriptor, watch] : watches_)
        paths.push_back(watch.path);
    std::ranges::sort(paths);
    return paths;
}

void ProjectWatcher::add(const Path& path, bool recursive) {
    // A registration that fails (the path vanished, no permission) is skipped: the next rebuild tries again.
    const int descriptor = ::inotify_add_watch(inotify_.get(), path.c_str(), kEvents);
    if (descriptor < 0)
        return;
    Watch& watch = watches_[descriptor];
    watch.path = path;
    watch.recursive |= recursive;
}

void ProjectWatcher::add_tree(const Path& folder) {
    for (const Path& each : folders_in(folder))
        add(each, true);
}

void ProjectWatcher::read_events() {
    alignas(inotify_event) std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t length = ::read(inotify_.get(), buffer.data(), buffer.size());
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                overflowed_ = true;
                // Lost with the events may be folders made that nothing watches yet.
                watch_lost_ = true;
                batch_timer_.start();
                continue;
            }
            const auto watch = watches_.find(event->wd);
            if (watch == watches_.end())
                continue;
            if (event->mask & IN_IGNORED) {
                watches_.erase(watch);
                watch_lost_ = true;
                continue;
            }
            const Watch source = watch->second;
            const Path path = event->len > 0 ? source.path / event->name : source.path;
            const bool folder = (event->mask & IN_ISDIR) != 0;
            // A watched folder that moves keeps its watch under its old name: the next rebuild looks again. So it
            // does for a folder that comes or goes where watches are wanted; one such as a build's output folder
            // beside the sources asks for no other watch, and the next rebuild lists no project's folders again.
            const std::string spelt = tidy_path(path).native();
            if ((folder && (source.recursive || filter_names_.contains(spelt))) ||
                (event->mask & (IN_MOVE_SELF | IN_DELETE_SELF)))
                watch_lost_ = true;
            // A folder or a configuration of a project came, went or was replaced, a link to one retargeted among
            // them: whether each is there is looked at again.
            if (folder || filter_names_.contains(spelt) || config_names_.contains(spelt))
                looked_at_again_ = true;
            // A folder moved or created inside the sources brings files nobody is watching yet.
            if (folder && source.recursive && (event->mask & (IN_CREATE | IN_MOVED_TO)))
                add_tree(path);
            if (wanted(path, folder, source.recursive))
                report(path);
        }
    }
}

bool ProjectWatcher::wanted(const Path& path, bool folder, bool inside_sources) const {
    if (folder && inside_sources)
        return true;
    if (has_source_extension(path))
        return true;
    // One spelling of a path: `same_path` compares theirs.
    return filter_names_.contains(tidy_path(path).native());
}

void ProjectWatcher::report(const Path& path) {
    if (std::ranges::none_of(pending_, [&](const Path& waiting) { return same_path(waiting, path); })) {
        pending_.push_back(path);
        if (const std::string extension = extension_of(path); extension == "mf2" || extension == "ftl")
            emit noticed(path);
    }
    if (!batch_timer_.isActive())
        batch_timer_.start();
}

} // namespace tarvelin
