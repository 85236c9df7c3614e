/*
 * Holds the choices made in the import steps and decides which step follows which. A scan fills
 * the file list and moves to review, the analysis of the selected files leads to duplicates or
 * straight to output, and the import request gathers every choice at the end. Expected failures
 * set `error_` and leave the step where it was, while later successful steps and most edits clear
 * it. The scan and the import each come as a whole call and as an apply half, so the slow work can
 * be done elsewhere and only its result handed back.
 */
#include "gui/views/import_wizard/import_wizard_state.h"

#include "base/log.h"
#include "base/text.h"
#include "base/utf8.h"
#include "gui/i18n/i18n.h"

#include <algorithm>
#include <filesystem>

namespace tarvelin {

namespace {

// Characters that Windows refuses in file names. The two slashes also matter elsewhere, since they
// would split one name into several path parts.
constexpr std::string_view kForbiddenInFolderNames = "\"*/:<>?\\|";

// Covers both control ranges, with DEL (0x7F) opening the second.
bool is_control(char32_t code) {
    return code <= 0x1F || (code >= 0x7F && code <= 0x9F);
}

bool is_dot_or_space(char32_t code) {
    return code == '.' || is_whitespace(code);
}

// A diagnostic without a locale or a key logs "-" in that place.
void log_import_diagnostics(const ImportResult& result) {
    for (const CompilerDiagnostic& diagnostic : result.diagnostics)
        log_warning("import warning code={} locale={} key={}: {}", code_name(diagnostic.code),
                    diagnostic.locale.value_or("-"), diagnostic.message_id.value_or("-"), diagnostic.message);
}

} // namespace

std::string skip_reason_text(const SkippedImportPath& skipped) {
    switch (skipped.reason) {
    case ScanSkip::ToolingFolder: return t("import-wizard-skip-tooling-folder");
    case ScanSkip::Link: return t("import-wizard-skip-link");
    case ScanSkip::Configuration: return t("import-wizard-skip-configuration");
    case ScanSkip::NotLocalization: return t("import-wizard-skip-not-localization");
    case ScanSkip::Unreadable: return tf("import-wizard-skip-unreadable", {{"detail", skipped.detail}});
    case ScanSkip::ConfigurationOverride: return t("import-wizard-skip-configuration-override");
    case ScanSkip::NotRecognised:
        // The longer message has a slot for the detail, so a skip without one needs its own
        // wording.
        if (skipped.detail.empty())
            return t("import-wizard-skip-not-recognised");
        return tf("import-wizard-skip-not-recognised-because", {{"detail", skipped.detail}});
    }
    // Reached only by a value outside the enumerators, as each case above returns.
    return {};
}

// Works on whole UTF-8 characters, first replacing, then trimming both ends: " ../My:App. " turns
// into " ..-My-App. " and ends as "-My-App". A name of nothing but dots and spaces gives an empty
// string, which callers must handle; ".." can therefore never come out as a folder name.
std::string sanitize_project_dir_name(std::string_view name) {
    std::string replaced;
    for (std::string_view rest = name; !rest.empty();) {
        const Utf8Char next = first_char(rest);
        // The forbidden set is all ASCII, so only a one-byte character can match it.
        const bool forbidden = next.size == 1 && contains(kForbiddenInFolderNames, rest.front());
        if (forbidden || is_control(next.code))
            replaced += '-';
        else
            replaced.append(rest.substr(0, next.size));
        rest.remove_prefix(next.size);
    }
    // A view into `replaced`, trimmed without copying; the return has to make a string of its own
    // because `replaced` dies here.
    std::string_view kept = replaced;
    while (!kept.empty() && is_dot_or_space(first_char(kept).code))
        kept.remove_prefix(first_char(kept).size);
    while (!kept.empty() && is_dot_or_space(last_char(kept).code))
        kept.remove_suffix(last_char(kept).size);
    return std::string(kept);
}

bool ImportWizardState::load_source_folder(const Path& folder) {
    return apply_scan(folder, scan_directory_for_imports(folder));
}

// A failed or empty scan returns before the files, locales and name are touched, so those of an
// earlier scan survive. The skipped list is the exception: it always belongs to the latest scan.
bool ImportWizardState::apply_scan(const Path& folder, Result<ScanResult> scan) {
    skipped_.clear();
    skipped_shown_ = false;
    if (!scan) {
        error_ = tf("import-wizard-scan-error", {{"error", scan.error().text()}});
        return false;
    }
    // Set before the check for no files, so that a folder with nothing to import can still show
    // what was left out.
    skipped_ = scan->skipped;
    if (scan->files.empty()) {
        error_ = tf("import-wizard-no-files", {{"path", display_path(folder)}});
        return false;
    }
    files_.clear();
    for (const DiscoveredImportFile& file : scan->files)
        files_.push_back({file, true});
    source_locale_ = scan->suggested_source_locale;
    if (scan->suggested_source_format)
        source_format_ = *scan->suggested_source_format;
    // The suggested source locale must be among those offered. If the scan did not list it, it
    // goes first: "en" with {"de", "fr"} gives en, de, fr, while {"de", "en"} stays as it is.
    locales_.clear();
    if (source_locale_ && std::ranges::find(scan->locales, *source_locale_) == scan->locales.end())
        locales_.push_back(*source_locale_);
    locales_.insert(locales_.end(), scan->locales.begin(), scan->locales.end());
    // Moves the scan away, so everything read from it has to come before this line.
    scan_result_ = std::move(*scan);
    // The project is named after the folder, until the user names it otherwise.
    if (trim(project_name_).empty() || project_name_ == folder_name_) {
        Path normal = folder.lexically_normal();
        if (!normal.has_filename())
            normal = normal.parent_path(); // "shop/" names "shop"
        // Remembering the default tells it apart from a typed name. After scanning "shop" and then
        // "store", an untouched "shop" becomes "store", but "My shop" stays.
        folder_name_ = to_utf8_lossy(normal.filename().native());
        project_name_ = folder_name_;
    }
    error_.reset();
    step_ = ImportWizardStep::ReviewFiles;
    return true;
}

void ImportWizardState::select_all(bool selected) {
    for (SelectableFile& file : files_)
        file.selected = selected;
}

void ImportWizardState::toggle(std::size_t index) {
    if (index < files_.size())
        files_[index].selected = !files_[index].selected;
}

void ImportWizardState::choose_source_locale(std::string tag) {
    source_locale_ = std::move(tag);
    error_.reset();
}

void ImportWizardState::back() {
    switch (step_) {
    case ImportWizardStep::SelectFolder: return;
    case ImportWizardStep::ReviewFiles: step_ = ImportWizardStep::SelectFolder; break;
    case ImportWizardStep::ResolveDuplicates: step_ = ImportWizardStep::ReviewFiles; break;
    case ImportWizardStep::ConfigureOutput:
        // Mirrors `apply_analysis`: without duplicate reports that step was passed over on the way
        // forward, so it is passed over on the way back too.
        step_ = analysis_.reports.empty() ? ImportWizardStep::ReviewFiles : ImportWizardStep::ResolveDuplicates;
        break;
    }
    error_.reset();
}

bool ImportWizardState::advance_from_review() {
    if (!can_advance_from_review())
        return false;
    // Dereferences the source locale with no test of its own, so `can_advance_from_review` must
    // hold only when one is set.
    return apply_analysis(analyze_import_duplicates(selected_import_selections(), *source_locale_, source_format_));
}

bool ImportWizardState::apply_analysis(Result<ImportDuplicateAnalysis> analysis) {
    if (!analysis) {
        error_ = tf("import-wizard-import-error", {{"error", analysis.error().text()}});
        return false;
    }
    // Choices per key refer to the reports and stems of the previous analysis, so a new one starts
    // without them. A failed analysis keeps both.
    overrides_.clear();
    error_.reset();
    analysis_ = std::move(*analysis);
    step_ = analysis_.reports.empty() ? ImportWizardStep::ConfigureOutput : ImportWizardStep::ResolveDuplicates;
    return true;
}

void ImportWizardState::advance_from_duplicates() {
    step_ = ImportWizardStep::ConfigureOutput;
    error_.reset();
}

void ImportWizardState::set_strategy(DuplicateKeyStrategy strategy) {
    strategy_ = strategy;
    // Choices per key outrank the strategy in `effective_choice`; clearing them lets the new
    // strategy apply to every key.
    overrides_.clear();
    error_.reset();
}

void ImportWizardState::prefix_all(const std::string& key) {
    overrides_.insert_or_assign(key, PrefixAll{});
}

void ImportWizardState::keep_stem(const std::string& key, std::string stem) {
    overrides_.insert_or_assign(key, KeepStem{std::move(stem)});
}

void ImportWizardState::set_project_name(std::string name) {
    project_name_ = std::move(name);
    error_.reset();
}

void ImportWizardState::set_destination(Path folder) {
    destination_ = std::move(folder);
    error_.reset();
}

std::size_t ImportWizardState::selected_count() const {
    return static_cast<std::size_t>(
        std::ranges::count_if(files_, [](const SelectableFile& file) { return file.selected; }));
}

std::vector<ImportSelection> ImportWizardState::selected_import_selections() const {
    std::vector<ImportSelection> selections;
    for (const SelectableFile& file : files_) {
        if (file.selected)
            selections.push_back(ImportSelection::from(file.file));
    }
    return selections;
}

// A file with no locale of its own is shown under the source locale, or as "default" while none is
// chosen.
std::string ImportWizardState::locale_tag_text(const SelectableFile& file) const {
    if (!file.file.locales.empty())
        return join(file.file.locales, ", ");
    return source_locale_.value_or("default");
}

// A choice made for this key wins, then the strategy decides. With candidates "common" and "menu"
// and no such choice, Deduplicate keeps "common", the first, and PrefixWithStem prefixes both. An
// empty result means that no candidate is singled out.
std::optional<KeyConflictResolution> ImportWizardState::effective_choice(const DuplicateKeyReport& report) const {
    if (const auto chosen = overrides_.find(report.key); chosen != overrides_.end())
        return chosen->second;
    switch (strategy_) {
    case DuplicateKeyStrategy::Deduplicate:
        if (report.candidates.empty())
            return std::nullopt;
        return KeepStem{report.candidates.front().stem};
    case DuplicateKeyStrategy::PrefixWithStem: return PrefixAll{};
    case DuplicateKeyStrategy::KeepAll: return std::nullopt;
    }
    return std::nullopt;
}

bool ImportWizardState::candidate_chosen(const DuplicateKeyReport& report, std::size_t candidate) const {
    const std::optional<KeyConflictResolution> choice = effective_choice(report);
    if (!choice || candidate >= report.candidates.size())
        return false;
    // Prefixing keeps every candidate, so each one counts as chosen; otherwise only a matching
    // stem does.
    if (std::holds_alternative<PrefixAll>(*choice))
        return true;
    return std::get<KeepStem>(*choice).stem == report.candidates[candidate].stem;
}

// Empty until there is a destination and a name that survives sanitizing; "..." does not.
// Separators are already replaced, so the name adds a single folder below the destination.
std::optional<Path> ImportWizardState::resolved_project_dir() const {
    if (!destination_)
        return std::nullopt;
    const std::string_view name = trim(project_name_);
    if (name.empty())
        return std::nullopt;
    const std::string folder = sanitize_project_dir_name(name);
    if (folder.empty())
        return std::nullopt;
    return *destination_ / Path(folder);
}

// Runs the whole import on the calling thread. A caller that must not block takes the three calls
// apart and makes the middle one elsewhere.
std::optional<ImportedProject> ImportWizardState::execute_import() {
    const std::optional<ImportRequest> request = import_request();
    if (!request)
        return std::nullopt;
    return apply_import(run_import(*request));
}

// Only an existing project sets an error; the other missing pieces just yield nothing.
std::optional<ImportRequest> ImportWizardState::import_request() {
    const std::string_view name = trim(project_name_);
    const std::optional<Path> dir = resolved_project_dir();
    if (name.empty() || !dir)
        return std::nullopt;
    std::error_code status_error;
    // A failed test (no permission, say) is no reason to refuse: the write itself reports what is wrong.
    if (std::filesystem::exists(std::filesystem::symlink_status(*dir / "tarvelin.toml", status_error))) {
        error_ = tf("import-wizard-dest-exists", {{"path", display_path(*dir)}});
        return std::nullopt;
    }
    if (!source_locale_)
        return std::nullopt;
    std::vector<ImportSelection> selections = selected_import_selections();
    if (selections.empty())
        return std::nullopt;
    return ImportRequest{*dir,
                         {.project_name = std::string(name),
                          .source_locale = *source_locale_,
                          .selections = std::move(selections),
                          .resolutions = overrides_,
                          .source_format = source_format_,
                          .preserve_comments = preserve_comments_,
                          .add_targets = add_targets_,
                          .strategy = strategy_}};
}

// Works from the request alone and touches no wizard state, which is what lets it run away from
// the UI thread.
Result<ImportedProject> ImportWizardState::run_import(const ImportRequest& request) {
    TRY_ASSIGN(const ImportResult result, import_sources(request.options));
    TRY_ASSIGN(const WrittenImport written, write_imported_project(request.dir, result));
    log_import_diagnostics(result);
    return ImportedProject{.config_path = written.config_path,
                           .project_name = result.config.project.name,
                           .file_count = result.files.size()};
}

// On failure the step and all choices stay, so the user can change something and try again.
std::optional<ImportedProject> ImportWizardState::apply_import(Result<ImportedProject> imported) {
    if (!imported) {
        error_ = tf("import-wizard-import-error", {{"error", imported.error().text()}});
        return std::nullopt;
    }
    error_.reset();
    return std::move(*imported);
}

} // namespace tarvelin
