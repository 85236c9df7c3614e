/*
 * Loads and saves the user's settings, and keeps the recent projects and the answers for outside
 * folders within them. Loading chooses between JSON and key=value lines by how the text begins,
 * and falls back to defaults. Saving reads the file again to carry over answers it lacks, then
 * replaces it whole. Recording a project or an answer changes the copy in memory, and the settings
 * file follows only at the next save.
 */
#include "gui/model/settings.h"

#include "base/files.h"
#include "base/text.h"
#include "core/compile/program_files.h"
#include "gui/model/home_paths.h"
#include "gui/model/settings_json.h"

#include <fcntl.h>

#include <algorithm>
#include <cmath>

namespace tarvelin {
namespace {

// Unknown keys are skipped and an unknown value gives the default choice. A repeated key overrides
// the earlier line, except `recent_project`, which adds one path per line.
void apply_legacy_setting(GuiSettings& settings, std::string_view key, std::string_view value) {
    if (key == "theme" || key == "mode") {
        using enum ThemePreference;
        settings.theme = value == "dark" ? Dark : value == "light" ? Light : System;
    } else if (key == "palette") {
        const auto found = std::ranges::find(kPalettes, value, &PaletteInfo::legacy_slug);
        settings.palette = found == kPalettes.end() ? ThemePalette::Tarvelin : found->palette;
    } else if (key == "ai_model") {
        settings.ai_model = value.empty() ? std::nullopt : std::optional<std::string>(value);
    } else if (key == "config_editor_mode") {
        settings.config_editor_mode = value == "toml" ? ConfigEditorMode::Toml : ConfigEditorMode::Gui;
    } else if (key == "recent_project" && !value.empty()) {
        std::vector<Path>& recent = settings.recent_projects;
        const auto is_same = [value](const Path& path) { return same_path(path, value); };
        // The file's order is kept: the first ten distinct paths stay, and later ones are dropped.
        if (recent.size() < kMaxRecentProjects && std::ranges::none_of(recent, is_same))
            recent.emplace_back(value);
    }
}

GuiSettings settings_from_legacy(std::string_view text) {
    GuiSettings settings;
    for (const std::string_view line : split_lines(text)) {
        if (const auto pair = split_once(line, "="))
            apply_legacy_setting(settings, trim(pair->first), trim(pair->second));
    }
    return settings;
}

// Cuts from the back, where the oldest are. The minimum matters: resizing a list of three straight
// to ten would add seven empty paths.
void keep_most_recent(std::vector<Path>& paths) {
    paths.resize(std::min(paths.size(), kMaxRecentProjects));
}

} // namespace

bool SavedWindowBounds::is_finite() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height);
}

std::optional<Path> GuiSettings::config_path() {
    return settings_file_path();
}

GuiSettings GuiSettings::load() {
    const std::optional<Path> path = config_path();
    if (!path)
        return {};
    // The older file counts only while the newer one does not exist; one that exists but cannot be
    // read gives defaults instead.
    return load_from(path_exists(*path) ? *path : path->parent_path() / "gui_settings.conf");
}

GuiSettings GuiSettings::load_from(const Path& path) {
    // An unreadable file becomes empty text, which takes the key=value path and sets nothing, so
    // the defaults remain.
    const std::string text = read_text_file(path).value_or("");
    if (!trim_start(text).starts_with('{'))
        return settings_from_legacy(text);
    GuiSettings settings = settings_from_json(text).value_or(GuiSettings());
    keep_most_recent(settings.recent_projects);
    return settings;
}

Result<> GuiSettings::save() const {
    const std::optional<Path> path = config_path();
    return path ? save_to(*path) : Result<>();
}

Result<> GuiSettings::save_to(const Path& path) const {
    // The folder has to exist before it is opened for the cleanup and before the file is put in
    // it. If opening it fails, only the cleanup is skipped.
    TRY(create_folders(path.parent_path(), kPrivateFolderMode));
    // A save killed part of the way left its temporary beside the file: the next one takes it away.
    if (const FileDescriptor folder(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); folder)
        remove_orphaned_temporaries(folder.get());
    // Every window writes its own copy whole; an answer that another window recorded meanwhile is kept.
    GuiSettings merged = *this;
    // Answers are copied as they were given, never opened or resolved again here.
    for (const OutsideFolderAnswers& answers : load_from(path).outside_folders) {
        // Looked up afresh for each project of the file, because the `push_back` below can move
        // the entries and leave an older pointer dangling.
        OutsideFolderAnswers* own = nullptr;
        for (OutsideFolderAnswers& kept : merged.outside_folders)
            own = kept.project == answers.project ? &kept : own;
        if (!own) {
            merged.outside_folders.push_back(answers);
            continue;
        }
        // An answer in this copy wins over the file's, whichever way each went: a folder refused
        // here and allowed in the file stays refused. The same folder with another access is a
        // separate question.
        const auto answered = [&](const OutsideFolder& folder) {
            const auto same = [&](const OutsideFolder& other) {
                return other.folder == folder.folder && other.access == folder.access;
            };
            return std::ranges::any_of(own->allowed, same) || std::ranges::any_of(own->refused, same);
        };
        // `answered` also sees what this loop has just added, so a folder is not added twice.
        for (const auto& [folders, into] :
             {std::pair{&answers.allowed, &own->allowed}, std::pair{&answers.refused, &own->refused}}) {
            for (const OutsideFolder& folder : *folders) {
                if (!answered(folder))
                    into->push_back(folder);
            }
        }
    }
    // Only the file receives the merged answers; this object stays as it was.
    return replace_private_file(path, settings_to_json(merged), Durability::Synced);
}

SettingsChoices settings_choices(const GuiSettings& settings) {
    SettingsChoices choices;
// The row's `dialog` word picks the macro that keeps or drops the assignment. `theme` is
// `InDialog` and becomes `choices.theme = settings.theme;`, while `ai_model` is `FileOnly` and
// yields nothing, as `SettingsChoices` has no such member.
#define TARVELIN_SETTING_CHOSEN(type, member, fallback, range, kept, dialog, ...)                                      \
    TARVELIN_SETTING_##dialog(choices.member = settings.member;)
    TARVELIN_SETTINGS(TARVELIN_SETTING_CHOSEN)
#undef TARVELIN_SETTING_CHOSEN
    return choices;
}

void GuiSettings::record_recent_project(const Path& path) {
    // Worked out before the removal, since `path` may refer to an entry of the list itself.
    // Recording the third of ten projects moves it to the front and leaves ten; recording a new
    // one makes eleven, and the last is cut.
    Path canonical = canonical_or_given(path);
    remove_recent_project(path);
    recent_projects.insert(recent_projects.begin(), std::move(canonical));
    keep_most_recent(recent_projects);
}

namespace {

/// The answers for a project, const or not as `all` is.
template <class All>
auto* answers_of(All& all, const Path& root) {
    // Entries are stored under the resolved root, so the root is resolved here too. The pointer
    // returned holds only until an entry is added or removed.
    const auto found = std::ranges::find(all, resolved_path(root), &OutsideFolderAnswers::project);
    return found == all.end() ? nullptr : std::addressof(*found);
}

// Leaves `identity` out, so an answer can be found again even when its name leads elsewhere.
bool same_name(const OutsideFolder& a, const OutsideFolder& b) {
    return a.folder == b.folder && a.access == b.access;
}

} // namespace

std::vector<OutsideFolder> GuiSettings::allowed_outside(const Path& root) const {
    const OutsideFolderAnswers* answers = answers_of(outside_folders, root);
    return answers ? answers->allowed : std::vector<OutsideFolder>();
}

bool GuiSettings::answered_outside(const Path& root, const OutsideFolder& folder) const {
    const OutsideFolderAnswers* answers = answers_of(outside_folders, root);
    if (!answers)
        return false;
    // A folder allowed under a name that now leads to another is asked about again.
    return std::ranges::any_of(answers->refused,
                               [&](const OutsideFolder& refused) { return same_name(refused, folder); }) ||
           std::ranges::any_of(answers->allowed, [&](const OutsideFolder& allowed) {
               // A refusal holds by name alone, but a permission also needs the same identity. The
               // test for its presence comes first because two missing identities would compare
               // equal and pass as a match.
               return same_name(allowed, folder) && allowed.identity && allowed.identity == folder.identity;
           });
}

Result<> GuiSettings::answer_outside(const Path& root, const OutsideFolder& folder, bool allow) {
    OutsideFolder answer{absolute_or_given(folder.folder).lexically_normal(), folder.access};
    if (allow) {
        // A failure returns here, before `outside_folders` is touched, so an earlier answer
        // stands.
        TRY_ASSIGN(answer, folder_as_allowed(root, folder));
    }
    OutsideFolderAnswers* answers = answers_of(outside_folders, root);
    if (!answers)
        answers = &outside_folders.emplace_back(OutsideFolderAnswers{resolved_path(root)});
    // Both lists are cleared of this folder and access first, so it ends up in just one of them:
    // allowing a refused folder takes it out of `refused` and adds it once to `allowed`.
    std::erase_if(answers->allowed, [&](const OutsideFolder& kept) { return same_name(kept, answer); });
    std::erase_if(answers->refused, [&](const OutsideFolder& kept) { return same_name(kept, answer); });
    (allow ? answers->allowed : answers->refused).push_back(std::move(answer));
    return {};
}

void GuiSettings::remove_recent_project(const Path& path) {
    const Path canonical = canonical_or_given(path);
    // Entries are made canonical for the comparison, as those read from a file are kept the way
    // they were written there.
    std::erase_if(recent_projects, [&](const Path& entry) { return same_path(canonical_or_given(entry), canonical); });
}

} // namespace tarvelin
