#pragma once

#include "core/importers/duplicates.h"
#include "core/importers/import.h"
#include "core/importers/scan.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

enum class ImportWizardStep : std::uint8_t { SelectFolder, ReviewFiles, ResolveDuplicates, ConfigureOutput };

struct SelectableFile {
    DiscoveredImportFile file;
    bool selected = true;
};

/// A project the wizard wrote.
struct ImportedProject {
    /// Its `tarvelin.toml`.
    Path config_path;
    std::string project_name;
    std::size_t file_count = 0;
    bool operator==(const ImportedProject&) const = default;
};

/// An import the wizard's choices make: what `ImportWizardState::run_import` reads and writes, on any thread.
struct ImportRequest {
    Path dir;
    ImportOptions options;
};

/// Why a path was left out of the scan, as a row of the wizard says it.
std::string skip_reason_text(const SkippedImportPath& skipped);

/// The project folder made from a typed name: characters that no file system takes become "-", and dots and white
/// space at both ends go. Empty when nothing is left.
std::string sanitize_project_dir_name(std::string_view name);

/// The import wizard without its widgets: the four steps, the files and choices, and the calls into the import.
/// Every operation runs synchronously; the one message it shows at a time is `error`.
class ImportWizardState {
public:
    /// Forgets everything of an earlier import and starts at the folder step.
    void open() { *this = {}; }

    /// Scans `folder`; whether files were found and the review step now shows them.
    bool load_source_folder(const Path& folder);
    /// The same with a scan made elsewhere.
    bool apply_scan(const Path& folder, Result<ScanResult> scan);

    void select_all(bool selected);
    /// An index past the files does nothing.
    void toggle(std::size_t index);
    void choose_source_locale(std::string tag);
    /// Back from the current step.
    void back();
    /// Analyses the selection and moves on; whether the analysis ran (and so replaced the duplicate keys).
    bool advance_from_review();
    bool apply_analysis(Result<ImportDuplicateAnalysis> analysis);
    /// Next from the duplicates step.
    void advance_from_duplicates();

    void set_strategy(DuplicateKeyStrategy strategy);
    void prefix_all(const std::string& key);
    void keep_stem(const std::string& key, std::string stem);

    void set_project_name(std::string name);
    void set_destination(Path folder);
    void set_source_format(SourceFormat format) { source_format_ = format; }
    void set_preserve_comments(bool on) { preserve_comments_ = on; }
    void set_add_targets(bool on) { add_targets_ = on; }

    /// Imports and writes the project; the project on success, else none with `error` set, or none and no message
    /// when the choices are incomplete. The three steps below in a row.
    std::optional<ImportedProject> execute_import();
    /// The import the choices make, or none with `error` set, or none and no message when they are incomplete.
    std::optional<ImportRequest> import_request();
    /// Imports and writes the project, on any thread: the core refuses before writing anything when a generated file
    /// would replace one of the user's. Its errors are those `error` shows.
    static Result<ImportedProject> run_import(const ImportRequest& request);
    /// Takes what `run_import` did: the project, or none with `error` set.
    std::optional<ImportedProject> apply_import(Result<ImportedProject> imported);

    ImportWizardStep step() const { return step_; }
    const std::vector<SelectableFile>& files() const { return files_; }
    /// What the last scan left out, also when it found nothing to import.
    const std::vector<SkippedImportPath>& skipped() const { return skipped_; }
    bool skipped_shown() const { return skipped_shown_; }
    void show_skipped(bool shown) { skipped_shown_ = shown; }
    std::size_t selected_count() const;
    const std::optional<std::string>& source_locale() const { return source_locale_; }
    /// The locales the source-language buttons offer: the scan's, after the suggested one when no file names it (the
    /// default texts of Android's "values" or of a template).
    const std::vector<std::string>& locales() const { return locales_; }
    bool can_advance_from_review() const { return source_locale_ && selected_count() > 0; }
    std::vector<ImportSelection> selected_import_selections() const;
    /// What a file row's locale tag says.
    std::string locale_tag_text(const SelectableFile& file) const;

    const ImportDuplicateAnalysis& duplicate_analysis() const { return analysis_; }
    DuplicateKeyStrategy strategy() const { return strategy_; }
    const std::map<std::string, KeyConflictResolution>& key_overrides() const { return overrides_; }
    /// A picker button shows as chosen only while no card overrides the default.
    bool strategy_shown_as_chosen(DuplicateKeyStrategy strategy) const {
        return strategy == strategy_ && overrides_.empty();
    }
    /// What becomes of a report's key: its override, else the default strategy's choice; none to keep all.
    std::optional<KeyConflictResolution> effective_choice(const DuplicateKeyReport& report) const;
    /// Whether a candidate's definition survives under the effective choice.
    bool candidate_chosen(const DuplicateKeyReport& report, std::size_t candidate) const;

    const std::string& project_name() const { return project_name_; }
    const std::optional<Path>& destination() const { return destination_; }
    /// The folder an import would create; none without a destination or a usable name.
    std::optional<Path> resolved_project_dir() const;
    SourceFormat source_format() const { return source_format_; }
    bool preserve_comments() const { return preserve_comments_; }
    bool add_targets() const { return add_targets_; }

    const std::optional<std::string>& error() const { return error_; }

private:
    ImportWizardStep step_ = ImportWizardStep::SelectFolder;
    std::optional<ScanResult> scan_result_;
    std::vector<SelectableFile> files_;
    std::vector<SkippedImportPath> skipped_;
    bool skipped_shown_ = false;
    std::optional<std::string> source_locale_;
    std::vector<std::string> locales_;
    SourceFormat source_format_ = SourceFormat::Mf2;
    std::optional<Path> destination_;
    std::string project_name_;
    /// The name last taken from the scanned folder, which a later scan may replace.
    std::string folder_name_;
    bool preserve_comments_ = true;
    bool add_targets_ = true;
    ImportDuplicateAnalysis analysis_;
    DuplicateKeyStrategy strategy_ = DuplicateKeyStrategy::Deduplicate;
    std::map<std::string, KeyConflictResolution> overrides_;
    std::optional<std::string> error_;
};

} // namespace tarvelin
