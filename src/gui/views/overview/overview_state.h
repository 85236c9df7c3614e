#pragma once

#include "base/paths.h"
#include "core/model/formats.h"
#include "core/status/status.h"
#include "gui/model/compile_status.h"
#include "gui/model/keys.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

using SharedStatus = std::shared_ptr<const ProjectStatusSummary>;

/// Which messages the overview lists.
enum class SummaryFilter : std::uint8_t {
    All,
    Issues,
    Missing,
    Untranslated,
    Protected,
    Duplicates,
    Extra,
    Translated
};

/// One row of the overview's list: indices into the shown status, never texts.
struct SummaryRow {
    enum class Kind : std::uint8_t {
        Header,
        Stats,
        Locales,
        SearchBar,
        DuplicatesHeading,
        Duplicate,
        ExtraHeading,
        Extra,
        ItemsHeading,
        Empty,
        GroupHeader,
        Item,
    };

    Kind kind = Kind::Header;
    /// The entry of a duplicate, extraneous or message row, the group of a group header, a heading's count.
    std::size_t index = 0;
    std::size_t shown = 0;
    std::size_t total = 0;
    bool first = false;
    bool last = false;
    /// An empty notice: there are no messages at all, rather than none that pass the filters.
    bool no_messages = false;
    /// The last message of a workspace member.
    bool group_end = false;
    bool operator==(const SummaryRow&) const = default;
};

/// What the window knows of one workspace member.
struct WorkspaceProjectSlice {
    CompileStatus compile_status{};
    std::string name{};
    Path root{};
    std::string source_locale{};
    /// Absent until the member has been compiled.
    SharedStatus status{};
    ProjectKey project{};
    SourceFormat source_format = SourceFormat::Mf2;
};

/// A workspace member as the overview lists it.
struct WorkspaceProjectGroup {
    std::string name;
    Path root;
    std::string source_locale;
    ProjectKey project;
    SourceFormat source_format = SourceFormat::Mf2;
    /// Where its messages, extraneous keys and duplicates start in the merged lists, and where its messages end.
    std::size_t messages_begin = 0;
    std::size_t messages_end = 0;
    std::size_t extras_begin = 0;
    std::size_t duplicates_begin = 0;
    /// Absent for a member without a status.
    SharedStatus status{};
};

struct WorkspaceAggregation {
    std::vector<WorkspaceProjectGroup> groups{};
    /// The group of each entry of the merged lists.
    std::vector<std::size_t> message_groups{};
    std::vector<std::size_t> duplicate_groups{};
    std::vector<std::size_t> extra_groups{};
    std::size_t project_count = 0;
    std::optional<std::size_t> overall_completion{};
};

/// What the overview asks the window to do.
struct ProjectSummaryEvent {
    enum class Kind {
        JumpToSpan,
        OpenProjectConfig,
        OpenWorkspaceConfig,
        PreviewMessage,
        DoNotTranslate,
        DeleteMessage
    };

    Kind kind = Kind::JumpToSpan;
    /// The member in a workspace; absent for the project that the overview shows.
    std::optional<ProjectKey> project{};
    SpanInfo span{};
    std::string key{};
    std::string source_text{};
    bool operator==(const ProjectSummaryEvent&) const = default;
};

/// The member that a message, duplicate or extraneous key belongs to.
struct RowOwner {
    std::optional<ProjectKey> project;
    const Path* root;
    /// Only in a workspace.
    const std::string* name;
};

/// What the filters ask of each message of one status, worked out once per status. Any thread may build it.
struct MessageIndex {
    std::vector<std::uint16_t> bits;
    /// The messages with issues.
    std::size_t issues = 0;
};
using SharedIndex = std::shared_ptr<const MessageIndex>;

SharedIndex index_messages_of(const ProjectStatusSummary& status);

/// The overview of a project or workspace without its widgets: the shown status, the filters and the rows they leave.
class OverviewState {
public:
    /// `index` is what `index_messages_of` gave for `status`; without it the status is indexed here.
    void sync_project(std::string name, Path root, SourceFormat source_format, std::string source_locale,
                      CompileStatus compile_status, SharedStatus status, bool reset,
                      std::optional<std::string> failure = {}, SharedIndex index = {});
    void sync_workspace(std::string name, Path root, std::vector<WorkspaceProjectSlice> members, bool reset);

    /// Each returns whether anything changed; the rows are then rebuilt.
    bool set_query(std::string query);
    /// A tile toggles its filter and All.
    bool click_tile(SummaryFilter filter);
    /// A pill only selects.
    bool select_filter(SummaryFilter filter);
    /// A language row toggles its language.
    bool toggle_language(std::string_view locale);
    bool clear_language();

    bool loading() const { return !loaded_ && !failure_; }
    /// Why the project's status cannot be computed, while there is none to show.
    const std::optional<std::string>& failure() const { return failure_; }
    bool in_workspace() const { return workspace_.has_value(); }
    const std::string& name() const { return name_; }
    const Path& root() const { return root_; }
    SourceFormat source_format() const { return source_format_; }
    const std::string& source_locale() const { return source_locale_; }
    CompileStatus compile_status() const { return compile_status_; }
    const std::optional<WorkspaceAggregation>& workspace() const { return workspace_; }

    const std::string& query() const { return query_; }
    SummaryFilter filter() const { return filter_; }
    const std::optional<std::string>& language_filter() const { return language_filter_; }

    const std::vector<SummaryRow>& rows() const { return rows_; }
    /// Whether the last rebuild replaced the list rather than only the rows below the search bar.
    bool rows_reset() const { return rows_reset_; }

    // The shown status. In a workspace the lists are the members' lists one after another.
    const StatusCounts& totals() const { return totals_; }
    const std::vector<LocaleStatusSummary>& locales() const { return locales_; }
    const std::vector<std::size_t>& visible_locales() const { return visible_locales_; }
    std::size_t issue_count() const { return issue_count_; }
    std::size_t message_count() const { return totals_.messages_listed; }
    const MessageStatusEntry& message(std::size_t index) const;
    const ExtraKeyEntry& extra(std::size_t index) const;
    const DuplicateKeyOccurrence& duplicate(std::size_t index) const;
    std::size_t extra_count() const { return extras_listed_; }
    std::size_t duplicate_count() const { return duplicates_listed_; }
    RowOwner owner_of_message(std::size_t index) const;
    RowOwner owner_of_extra(std::size_t index) const;
    RowOwner owner_of_duplicate(std::size_t index) const;

    /// Translated and protected items of all target languages, in percent; absent without any.
    std::optional<std::size_t> coverage() const;

private:
    struct Listed : StatusCounts {
        std::size_t messages_listed = 0;
    };
    void reset_or_prune_filters(bool reset);
    void index_messages(const SharedIndex& index);
    void rebuild_rows(bool reset);
    bool passes(std::size_t message, std::string_view source_locale, std::string_view query) const;
    RowOwner owner_of(std::optional<std::size_t> group) const;

    std::string name_;
    Path root_;
    SourceFormat source_format_ = SourceFormat::Mf2;
    std::string source_locale_;
    CompileStatus compile_status_{};
    bool loaded_ = false;
    std::optional<std::string> failure_;
    /// The project's status, or nothing in a workspace, whose members keep theirs.
    SharedStatus status_;
    std::optional<WorkspaceAggregation> workspace_;

    Listed totals_;
    std::size_t extras_listed_ = 0;
    std::size_t duplicates_listed_ = 0;
    std::vector<LocaleStatusSummary> locales_;
    std::size_t target_locale_count_ = 0;
    /// What the filters ask of each listed message.
    std::vector<std::uint16_t> facts_;

    std::string query_;
    SummaryFilter filter_ = SummaryFilter::All;
    std::optional<std::string> language_filter_;

    std::vector<SummaryRow> rows_;
    std::vector<std::size_t> visible_locales_;
    std::size_t issue_count_ = 0;
    bool rows_reset_ = true;
    std::size_t previous_row_count_ = 0;
};

/// Whether a message passes the filters; `query` is already trimmed and lowered. The overview's own test is
/// faster, with the same answers.
bool item_matches_filters(const MessageStatusEntry& entry, std::string_view source_locale, SummaryFilter filter,
                          const std::optional<std::string>& language_filter, std::string_view query);

/// The query as the filters compare it: trimmed, its ASCII letters lowered.
std::string normalize_query(std::string_view query);

/// "locales/en/main.ftl:12", relative to `root` when the file lies below it; absent without a file.
std::optional<std::string> format_span_for(const Path& root, const SpanInfo& span);

/// The file that a span names: relative ones below `root`, unless only the working folder has such a file.
std::optional<Path> resolve_span_path(const Path& root, const SpanInfo& span);

} // namespace tarvelin
