#pragma once

#include "base/files.h"
#include "base/paths.h"
#include "base/result.h"
#include "core/compile/compiler.h"
#include "core/compile/discovery.h"
#include "core/config/draft.h"
#include "gui/model/compile_status.h"
#include "gui/model/keys.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvelin {

/// The project's overview.
struct SummaryDocument {
    bool operator==(const SummaryDocument&) const = default;
};

/// A source file or, without a locale, the configuration file.
struct SourceFileDocument {
    Path path;
    std::optional<std::string> locale{};
    bool operator==(const SourceFileDocument&) const = default;
};

/// A generated file, by its place in the last build report.
struct OutputDocument {
    std::size_t target_index = 0;
    std::size_t file_index = 0;
    bool operator==(const OutputDocument&) const = default;
};

struct GlossaryDocument {
    std::string glossary_id;
    bool operator==(const GlossaryDocument&) const = default;
};

/// What the centre pane shows for a project.
using ActiveDocument = std::variant<SummaryDocument, SourceFileDocument, OutputDocument, GlossaryDocument>;

struct LocaleSources {
    /// The canonical tag, however the configuration spells it.
    std::string locale;
    std::vector<Path> files;
};

/// The folders outside the project at `root` that its user allowed it to read or write, as the user's answers stand.
using AllowedOutside = std::function<std::vector<OutsideFolder>(const Path& root)>;

/// One open project. It is loaded (`config_loaded`), broken (`load_error`), `missing`, or else in need of setup.
struct LoadedProject {
    /// Loads a project by its folder or its `tarvelin.toml`. A file that is broken or incomplete is no failure: the
    /// project then opens on that file, for the user to repair. Without `allowed`, nothing outside its folder is.
    static Result<LoadedProject> load(const Path& path, AllowedOutside allowed = {});

    const std::string& name() const { return config.project.name; }
    /// The outside folders its user allowed it, asked afresh each time: no copy of the answers goes stale.
    std::vector<OutsideFolder> allowed_outside() const;
    /// What every reader of its sources and every writer of its outputs keeps within, as the answers stand now.
    ProjectBoundary boundary() const;
    /// Whether the tag names the source language, in any spelling.
    bool is_source_locale(std::string_view locale) const;
    std::optional<std::string> locale_for_file(const Path& path) const;
    /// The first source file, preferably of the source language; the configuration file when there is none.
    Path default_open_file() const;
    /// The generated file, or null when the last report has none there.
    const CompiledFile* output_file(OutputDocument output) const;
    /// The text of that file: what the build kept of it, or else what the file where it wrote it holds now.
    std::string output_text(OutputDocument output) const;
    /// Where the build wrote that file once it let its text go; none while it keeps the text, or without the file.
    std::optional<Path> written_output_path(OutputDocument output) const;
    /// What a generated file holds now, read where the project writes it, or why it cannot be read.
    static std::string read_output(const ProjectBoundary& boundary, const Path& path);
    /// Where a generated file goes, written as the configuration does.
    std::string output_display_path(std::string_view target_id, const Path& relative_path) const;

    /// The active document if it is of this kind, else null.
    template <typename Document>
    const Document* shown() const {
        return active_document ? std::get_if<Document>(&*active_document) : nullptr;
    }

    void set_active_source(Path path, std::optional<std::string> locale);
    /// Shows a file under the locale it belongs to, if any.
    void set_active_source(const Path& path);
    void set_active_output(OutputDocument output);
    void set_active_project_summary() { active_document = SummaryDocument{}; }

    /// Reads the configuration and lists the sources again, or marks the project missing. A failure changes nothing
    /// but `config_reads`.
    Result<> reload();
    /// What `reload` reads of the project of `config_path`, reading sources in the folders `allowed` outside it: none
    /// when the configuration file is gone. On any thread: it touches nothing but the disk.
    using Reread = Result<std::optional<LoadedProject>>;
    static Reread reread(const Path& config_path, std::vector<OutsideFolder> allowed);
    /// Takes over what `reread` found, as `reload` does.
    Result<> take_reread(Reread fresh);
    /// Returns false if it was missing already.
    bool mark_missing();
    /// Takes over what a compile read and produced, and keeps the active document pointing at something. The sources
    /// are listed here unless `listed` brings them, as listed after the compile away from the UI thread.
    void apply_compile_result(TarvelinConfig compiled_config, std::shared_ptr<const BuildReport> report,
                              std::optional<DiscoveredSources> listed = std::nullopt);
    /// The source files of `config` for the project of `config_path`, within its folder and the folders `allowed`
    /// outside it. On any thread.
    static Result<DiscoveredSources> list_sources(const Path& config_path, std::span<const OutsideFolder> allowed,
                                                  const TarvelinConfig& config);

    /// The errors and warnings of the project as the window counts them, in its tab, toolbar and diagnostics alike.
    struct ProblemCounts {
        std::size_t errors = 0;
        std::size_t warnings = 0;
    };
    ProblemCounts problem_counts() const;
    /// What the tab, toolbar, centre and overview show: the phase, and once settled the count of `problem_counts`.
    CompileStatus status() const;

    /// What is being done with the project. The outcome of a finished compile or of a failure is never kept here but
    /// counted when asked, so that no place can show another count.
    enum class Phase { Unread, NeedsSetup, Building, Compiling, Settled };

    ProjectKey key{};
    Path root{};
    Path config_path{};
    /// Validated only while `config_loaded`; otherwise as much as could be made of the file.
    TarvelinConfig config{};
    TarvelinConfigDraft draft{};
    /// Why `tarvelin.toml` could not be read or parsed.
    std::optional<std::string> load_error{};
    /// In configuration order; empty unless `config_loaded`.
    std::vector<LocaleSources> sources{};
    std::shared_ptr<const BuildReport> build_report{};
    /// Outlives a reopening, so that the overview has something to show until the next compile.
    std::shared_ptr<const ProjectStatusSummary> status_summary{};
    Phase phase = Phase::Unread;
    std::optional<ActiveDocument> active_document{};
    std::optional<Path> last_source_path{};
    std::optional<std::string> last_source_locale{};
    OutputDocument last_output{};
    /// The latest failure to load, compile or save.
    std::optional<std::string> last_error{};
    /// What other programs wrote into its files while saves of a program that then ended were putting their text in
    /// place, kept beside those files by the sweep of its opening, by their paths: for the window to tell, once.
    std::vector<KeptText> kept_texts{};
    /// Why the configuration form's last edit did not reach the file, while the form holds it: an error until it is
    /// written, and closing the project loses it.
    std::optional<std::string> unsaved_config_edit{};
    /// The targets of the last compile that were refused as a whole, each an error beside the report's own.
    std::size_t refused_targets = 0;
    /// Where the user's answers for folders outside the project are asked; on the UI thread, where they change.
    AllowedOutside allowed_outside_of{};
    bool config_loaded = false;
    bool missing = false;
    /// Counts the readings of `tarvelin.toml` after the first, whoever asked for them: a compile that read the file
    /// before the latest reading is stale.
    std::uint64_t config_reads = 0;
    /// Taken afresh, and never given to another project, whenever its configuration, load error, sources, build
    /// report or missing state may have changed: what is made of those alone, such as the sidebar's rows, is as it
    /// was while this is. A copy keeps it, with what it was taken for.
    std::uint64_t revision = next_revision();
    static std::uint64_t next_revision();

    /// The errors and warnings of a report, counted once for it by `problem_counts`: every place that shows the
    /// status asks, and a large project's report has some 200,000 diagnostics.
    struct CountedReport {
        std::weak_ptr<const BuildReport> report;
        ProblemCounts counts;
    };
    mutable CountedReport counted_report{};
};

/// The first quoted `name = …` of a manifest that does not parse, else the name of its folder.
std::string extract_raw_name(std::string_view text, const Path& root);

/// Whether two tags name one locale, as "pt_br" and "pt-BR" do.
bool same_locale(std::string_view a, std::string_view b);
/// Whether a tag as a configuration holds it names this locale.
bool same_locale(std::string_view listed, const LanguageId& locale);

} // namespace tarvelin
