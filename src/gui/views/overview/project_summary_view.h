#pragma once

#include "gui/kit/view.h"
#include "gui/views/overview/overview_state.h"

namespace tarvelin {

namespace kit {
class TextInput;
class VirtualList;
} // namespace kit

/// The overview page of a project or workspace: tiles, languages, and the filterable list of messages. It shows
/// what it is given and reports what the user asks for; it never opens or changes a file itself.
class ProjectSummaryView : public kit::View {
    Q_OBJECT

public:
    explicit ProjectSummaryView(QWidget* parent = nullptr);

    /// Shows a project's status; none shows the loading panel, or why it cannot come when `failure` says so. `reset`
    /// clears the filters and scrolls to the top. `index`, when given, holds the status's filter facts.
    void sync_project(std::string name, Path root, SourceFormat source_format, std::string source_locale,
                      CompileStatus compile_status, SharedStatus status, bool reset,
                      std::optional<std::string> failure = {}, SharedIndex index = {});
    /// Shows the merged status of a workspace's members.
    void sync_workspace(std::string name, Path root, std::vector<WorkspaceProjectSlice> members, bool reset);

    const OverviewState& state() const { return state_; }

signals:
    /// Emitted last in every handler, so the receiver may reload or hide the view.
    void requested(ProjectSummaryEvent event);

private:
    kit::Element build() override;
    kit::Element build_row(int index);
    /// Brings the list and the search field in line with the state after it changed.
    void show_rows();
    void change(bool changed);
    void request(ProjectSummaryEvent event);
    /// The column of the message list, to a screen reader, that holds a language's state.
    std::optional<int> locale_column(std::string_view tag) const;

    kit::Element header_row();
    kit::Element stats_row();
    kit::Element locales_row();
    kit::Element locale_row(std::size_t position, std::size_t locale);
    kit::Element search_row();
    kit::Element heading_row(const SummaryRow& row);
    kit::Element items_heading_row(const SummaryRow& row);
    kit::Element empty_row(const SummaryRow& row);
    kit::Element group_header_row(const SummaryRow& row);
    kit::Element item_row(const SummaryRow& row);
    kit::Element extra_row(const SummaryRow& row);
    kit::Element duplicate_row(const SummaryRow& row);

    OverviewState state_;
    kit::TextInput* search_input_;
    kit::VirtualList* list_;
};

} // namespace tarvelin
