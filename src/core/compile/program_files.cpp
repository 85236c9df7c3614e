/*
 * Works out from the environment where the store and the settings live, and creates nothing on
 * disk. The store's folder comes from the first usable source of three, and the database path
 * builds on it. `program_files` gathers both places into one list and leaves out whichever cannot
 * be resolved, so it reports no error.
 */
#include "core/compile/program_files.h"

#include "base/environment.h"
#include "base/text.h"
#include "base/utf8.h"

#include <pwd.h>
#include <unistd.h>

namespace tarvelin {
namespace {

std::optional<Path> home_folder() {
    if (auto home = env_value("HOME"))
        return Path(*home);
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // `getpwuid_r` also returns 0 when the user has no entry and then leaves `found` null, so both
    // are tested. `pw_dir` points into `buffer`, hence the copy into a `Path` before returning.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return Path(found->pw_dir);
    return std::nullopt;
}

} // namespace

Result<Path> resolve_storage_dir() {
    if (auto configured = env_value("TARVELIN_DATA_DIR"); configured && is_valid_utf8(*configured)) {
        const std::string_view trimmed = trim(*configured);
        // A value of blanks alone counts as unset and falls through to the next source.
        if (!trimmed.empty())
            return Path(std::string(trimmed));
    }
    // A relative value is passed over, as it would make the store depend on the working directory.
    if (auto data_home = env_value("XDG_DATA_HOME"); data_home && Path(*data_home).is_absolute())
        return Path(*data_home) / "app.tarvelin";
    if (auto home = home_folder())
        return *home / ".local" / "share" / "app.tarvelin";
    return fail(TarvelinError::storage("could not resolve OS application data directory"));
}

Result<Path> default_db_path() {
    TRY_ASSIGN(const Path folder, resolve_storage_dir());
    return folder / "tarvelin.db";
}

std::optional<Path> settings_file_path() {
    for (const char* variable : {"HOME", "USERPROFILE"}) {
        if (const char* value = std::getenv(variable))
            return Path(value) / ".config" / "tarvelin" / "gui_settings.json";
    }
    return std::nullopt;
}

std::vector<Path> program_files() {
    std::vector<Path> files;
    if (const Result<Path> store = default_db_path()) {
        files.push_back(*store);
        // The suffix follows the whole file name, as in `tarvelin.db-wal`.
        for (const char* journal : {"-wal", "-shm", "-journal"})
            files.push_back(Path(store->native() + journal));
    }
    if (const std::optional<Path> settings = settings_file_path()) {
        files.push_back(*settings);
        files.push_back(settings->parent_path() / "gui_settings.conf");
    }
    return files;
}

bool is_lock_file(const Path& resolved, const Path& resolved_lock_dir) {
    return resolved.parent_path() == resolved_lock_dir && resolved.extension() == ".lock";
}

} // namespace tarvelin
