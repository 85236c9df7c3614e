/*
 * Draws an OverviewState as a list of rows and turns clicks into filter changes or events for the
 * window. New data comes in through the two sync methods and filter changes through change; these
 * lead to show_rows, which carries the state's query, languages and row count into the widgets.
 * build chooses between a failure notice, a loading notice and the list, and the list asks
 * build_row for one row at a time. build_row looks up the SummaryRow and passes it to the builder
 * for its kind, which reads the texts from the state by index. Click handlers outlive the row they
 * were built for, so they keep copies of what they need and either change the state or send an
 * event through request.
 */
#include "gui/views/overview/project_summary_view.h"

#include "base/shown_text.h"
#include "base/text.h"
#include "gui/i18n/i18n.h"
#include "gui/kit/kit.h"
#include "gui/kit/text_input.h"
#include "gui/kit/virtual_list.h"

#include <fmt/format.h>

namespace tarvelin {

using namespace kit;

namespace {

// Only an estimate for the list: real heights run from a one-line heading to a message with
// several lines of badges.
constexpr int kEstimatedRowHeight = 68;
// The columns of the message list, as a screen reader reads it: the key, the source text, then one per language.
constexpr int kKeyColumn = 0;
constexpr int kSourceColumn = 1;
// Must equal the number of fixed headers that show_rows puts before the languages, here two, or
// each badge would be read under a neighbouring language's header.
constexpr int kFirstLocaleColumn = 2;
constexpr double kSidePadding = rem(1.25);

/// How the overview shows one state of a key in a language, wherever it shows it.
struct StateLook {
    Role color;
    std::string_view badge_id;
    // Used as the badge's spoken label as well as its tooltip; both are formatted with the
    // language and the shown key.
    std::string_view tooltip_id;
    /// The state in words, for a screen reader, which would read the badge's mark as a symbol.
    std::string_view word_id;
};

// look_of indexes this by the numeric value of a LocaleItemState, so the entries have to stand in
// that enum's order. A new state needs its entry here too, as the lookup does not check its index.
constexpr StateLook kStateLooks[] = {
    {Role::Success, "summary-badge-translated", "tooltip-summary-jump-locale-translated", "summary-filter-translated"},
    {Role::Info, "summary-badge-protected", "tooltip-summary-jump-locale-protected", "summary-filter-protected"},
    {Role::Warning, "summary-badge-untranslated", "tooltip-summary-jump-locale-untranslated",
     "summary-filter-untranslated"},
    // A message missing from a language is not an error: the build writes the source's text in its place.
    {Role::Warning, "summary-badge-missing", "tooltip-summary-jump-locale-missing", "summary-filter-missing"},
};

const StateLook& look_of(LocaleItemState state) {
    return kStateLooks[static_cast<std::size_t>(state)];
}

struct FilterSpec {
    SummaryFilter filter;
    // Part of element ids such as "summary.filter.all" and "filter-all"; it is not a text for the
    // user and is not translated.
    std::string_view name;
    std::string_view label_id;
    std::string_view tooltip_id;
};

// search_row pairs these with its array of counts by position, so a pill that is added, moved or
// removed needs the same change there.
constexpr FilterSpec kPills[] = {
    {SummaryFilter::All, "all", "summary-filter-all", "tooltip-summary-filter-all"},
    {SummaryFilter::Issues, "issues", "summary-filter-issues", "tooltip-summary-filter-issues"},
    {SummaryFilter::Missing, "missing", "summary-filter-missing", "tooltip-summary-filter-missing"},
    {SummaryFilter::Untranslated, "untranslated", "summary-filter-untranslated", "tooltip-summary-filter-untranslated"},
    {SummaryFilter::Protected, "protected", "summary-filter-protected", "tooltip-summary-filter-protected"},
    {SummaryFilter::Duplicates, "duplicates", "summary-filter-duplicates", "tooltip-summary-filter-duplicates"},
    {SummaryFilter::Extra, "extra", "summary-filter-extra", "tooltip-summary-filter-extra"},
    {SummaryFilter::Translated, "translated", "summary-filter-translated", "tooltip-summary-filter-translated"},
};

std::string number(std::size_t value) {
    return std::to_string(value);
}

/// The borders and corners that make the rows of one block read as one card.
Element& block_edges(Element& row, bool first, bool last, Color color) {
    // Only the first row draws a top border. Each later row relies on the bottom border of the row
    // above it, so the line between two rows is drawn once.
    row.border(color, Left | Right | Bottom | (first ? Top : 0));
    // A middle row stays square. A row that is alone in its block is both first and last, and so
    // passes all four sides.
    if (first || last)
        row.rounded(kRadius, (first ? Top : 0) | (last ? Bottom : 0) | Left | Right);
    return row;
}

// A span without a file gives an empty element, so callers can put the result straight into a
// row's list without testing it.
Element location_text(const std::optional<std::string>& location) {
    return location ? text(shown_text(*location)).xs().mono().muted().rigid() : Element();
}

// The pointer is null outside a workspace, where there are no members to tell apart.
Element name_tag(const std::string* name) {
    return name ? tag(shown_text(*name)) : Element();
}

// Picks the tone of the coverage tile from the percentage and the duplicate and extra counts.
// Without a percentage there is no tone, and the tile falls back to the foreground colour.
std::optional<Color> coverage_tone(std::optional<std::size_t> percent, const StatusCounts& totals) {
    if (!percent)
        return std::nullopt;
    // Full coverage alone is not enough for Success: 100 percent with no duplicates or extra keys
    // gives it, while 100 percent with one extra key gives Warning. Below 100, say at 80, one
    // duplicate gives Danger and none gives Warning.
    if (*percent >= 100)
        return totals.duplicates == 0 && totals.extra == 0 ? Role::Success : Role::Warning;
    return totals.duplicates > 0 ? Role::Danger : Role::Warning;
}

} // namespace

// The search field and the list are made once here and only placed by the builders, so every
// rebuild shows the same two widgets rather than new ones.
ProjectSummaryView::ProjectSummaryView(QWidget* parent)
    : View(parent),
      search_input_(
          new TextInput(this, {.identity = {"summary.search", t("tooltip-summary-search"), t("tooltip-summary-search"),
                                            "summary-search-wrap"},
                               .placeholder = t("summary-search-placeholder"),
                               .icon = Icon::Search,
                               .clear_button = {"summary.search.clear", t("tooltip-summary-search-clear"),
                                                t("tooltip-summary-search-clear"), "summary-search-clear-btn"},
                               .on_edit = [this](const std::string& query) { change(state_.set_query(query)); }})),
      list_(new VirtualList(
          this, {"summary.scroll", {}, {}, "project-summary-scroll"}, [this](int row) { return build_row(row); },
          kEstimatedRowHeight)) {
    list_->move_focus_by_arrows();
}

// The state takes in the new data before show_rows reads it back, so any filters it drops are
// already gone when the widgets are updated. The rows are shown on every call, because the state's
// sync does not report whether anything changed.
void ProjectSummaryView::sync_project(std::string name, Path root, SourceFormat source_format,
                                      std::string source_locale, CompileStatus compile_status, SharedStatus status,
                                      bool reset, std::optional<std::string> failure, SharedIndex index) {
    state_.sync_project(std::move(name), std::move(root), source_format, std::move(source_locale), compile_status,
                        std::move(status), reset, std::move(failure), std::move(index));
    show_rows();
}

void ProjectSummaryView::sync_workspace(std::string name, Path root, std::vector<WorkspaceProjectSlice> members,
                                        bool reset) {
    state_.sync_workspace(std::move(name), std::move(root), std::move(members), reset);
    show_rows();
}

// The argument is the result of one of the state's setters, so the state has already been updated
// when this runs. A setter that changed nothing ends here: clicking the pill that is already
// selected redraws nothing.
void ProjectSummaryView::change(bool changed) {
    if (changed)
        show_rows();
}

void ProjectSummaryView::show_rows() {
    // The field is written only when it differs from the state. When the edit came from the field
    // itself and the state holds the same text, it is left alone while the user types.
    if (search_input_->value() != state_.query())
        search_input_->set_value(state_.query());
    // A screen reader reads the messages as a table: what each row shows, under these headers.
    std::vector<std::string> columns{t("summary-column-key"), t("summary-column-source")};
    // The source language is left out because the source column already stands for it.
    // locale_column skips it in the same way and walks the same list, and the two have to agree
    // for a badge to fall under its own header.
    for (const LocaleStatusSummary& locale : state_.locales()) {
        if (!locale.is_source)
            columns.push_back(locale.locale);
    }
    list_->set_columns(t("summary-items-heading"), std::move(columns));
    const int count = static_cast<int>(state_.rows().size());
    // Without a reset, the first four rows, which are the header, the stats, the languages and the
    // search bar, stay in the list and only what follows is replaced. An edit in the search field
    // thus does not replace the row that holds the field. The 4 must follow any change to the rows
    // above the messages.
    if (state_.rows_reset())
        list_->reset(count);
    else
        list_->replace_from(4, count);
    refresh();
}

// Finds the table column of a language by counting the target languages before it. With en as the
// source followed by de and fr, de gives 2 and fr gives 3. The source language or an unlisted tag
// gives nothing, and item_row then sets no column for that badge.
std::optional<int> ProjectSummaryView::locale_column(std::string_view tag) const {
    int column = kFirstLocaleColumn;
    for (const LocaleStatusSummary& locale : state_.locales()) {
        if (locale.is_source)
            continue;
        if (locale.locale == tag)
            return column;
        ++column;
    }
    return std::nullopt;
}

// This emits a Qt signal, so directly connected slots run before it returns and may sync this very
// view. Handlers should therefore call it last and pass copies rather than references into the
// state.
void ProjectSummaryView::request(ProjectSummaryEvent event) {
    emit requested(std::move(event));
}

Element ProjectSummaryView::build() {
    if (const std::optional<std::string>& failure = state_.failure())
        return column({icon(Icon::TriangleAlert).color(Role::Danger), text(t("summary-unavailable")).semibold(),
                       paragraph(*failure).xs().muted().max_width(480).id("overview.failure")})
            .center()
            .gap(rem(0.5))
            .pad(rem(1.5))
            .grow()
            .fill(Role::Background);
    // Loading means that neither a status nor a failure has arrived, so a project that failed
    // shows its reason instead of a spinner that never stops.
    if (state_.loading())
        return column({spinner(rem(1.5)).color(Role::Primary), text(t("summary-loading")).xs().muted()})
            .center()
            .gap(rem(0.5))
            .grow()
            .fill(Role::Background)
            .id("", "project-summary-loading");
    // Only the list widget is placed here; its rows are made later, when it calls build_row.
    return column({list_}).grow().fill(Role::Background);
}

Element ProjectSummaryView::build_row(int index) {
    const auto& rows = state_.rows();
    // A row number that does not fit the state gives an empty element. The test has to come before
    // the lookup below, since indexing a vector does not check its bounds.
    if (index < 0 || static_cast<std::size_t>(index) >= rows.size() || state_.loading())
        return {};
    // Refers into the state's rows, which the building of a row does not change. A click handler
    // must not capture it, because the next filter change rebuilds those rows.
    const SummaryRow& row = rows[index];
    using Kind = SummaryRow::Kind;
    Element content;
    // The space between rows is the bottom padding of the upper one. Rows that form one card leave
    // it at 0 so that their borders meet, and only the row that closes a block adds a gap.
    double below = 0;
    switch (row.kind) {
    case Kind::Header: content = header_row(); break;
    case Kind::Stats:
        content = stats_row();
        below = rem(1.25);
        break;
    case Kind::Locales:
        content = locales_row();
        below = rem(1.25);
        break;
    case Kind::SearchBar:
        content = search_row();
        below = rem(1);
        break;
    case Kind::DuplicatesHeading:
    case Kind::ExtraHeading:
        content = heading_row(row);
        below = rem(0.5);
        break;
    case Kind::ItemsHeading:
        content = items_heading_row(row);
        below = rem(0.5);
        break;
    case Kind::Empty: content = empty_row(row); break;
    case Kind::GroupHeader:
        content = group_header_row(row);
        below = rem(0.5);
        break;
    case Kind::Duplicate:
        // The builders fetch their entry by this index without a test of their own, so the bounds
        // are checked here, as they are for extra keys and messages below.
        if (row.index >= state_.duplicate_count())
            return {};
        content = duplicate_row(row);
        below = row.last ? rem(1.25) : 0;
        break;
    case Kind::Extra:
        if (row.index >= state_.extra_count())
            return {};
        content = extra_row(row);
        below = row.last ? rem(1.25) : 0;
        break;
    case Kind::Item:
        if (row.index >= state_.message_count())
            return {};
        content = item_row(row);
        // The gap follows the end of a workspace member's messages, which the state marks apart
        // from last, the flag that item_row uses for the edges of the card.
        below = row.group_end ? rem(1) : 0;
        break;
    }
    // The final row swaps its own gap for the side padding, so the list ends with the same margin
    // whatever its last row is. A middle message of a card, for example, would otherwise have 0
    // below it.
    const bool last_row = static_cast<std::size_t>(index) + 1 == rows.size();
    return column({content}).pad(kSidePadding, 0, kSidePadding, last_row ? kSidePadding : below);
}

Element ProjectSummaryView::header_row() {
    const bool workspace = state_.in_workspace();
    // The tags move below a long name rather than cutting it.
    Element title = flow({row({icon(workspace ? Icon::Boxes : Icon::Languages, rem(1)).color(Role::Primary),
                               text(shown_text(state_.name())).text_size(rem(1)).semibold()})
                              .gap(rem(0.5))})
                        .gap(rem(0.5));
    // The members of a workspace can differ in format and source language, so the header gives
    // only their number and group_header_row shows those two tags for each member.
    if (workspace) {
        title.add(tag(tf("summary-workspace-projects-count", {{"count", state_.workspace()->project_count}})));
    } else {
        title.add({tag(source_format_label(state_.source_format())),
                   tag(tf("summary-source-locale-badge", {{"locale", state_.source_locale()}}))});
    }
    Element actions = row().gap(rem(0.5));
    // This spinner stands beside the rows instead of replacing them: the full-page one in build
    // depends on loading, not on the compile status.
    if (state_.compile_status().kind == CompileStatus::Compiling)
        actions.add({spinner().color(Role::Primary), text(t("status-compiling")).xs().muted()});
    const std::string tooltip = t(workspace ? "tooltip-summary-workspace-config" : "tooltip-summary-project-config");
    actions.add(
        button(Icon::FileCog, t("summary-workspace-config-btn"))
            .id(workspace ? "summary.workspace.configuration" : "summary.project.configuration", "summary-config-btn")
            .tooltip(tooltip)
            .on_click([this, workspace] {
                // The event names no project, as the button concerns the project or workspace in
                // view and not one of its members.
                request({.kind = workspace ? ProjectSummaryEvent::Kind::OpenWorkspaceConfig
                                           : ProjectSummaryEvent::Kind::OpenProjectConfig});
            }));
    // In a narrow pane the actions move below the title, at the right.
    return flow({title.grow(), actions}).gap(rem(0.5)).justify(Align::End).pad(0, rem(1.25));
}

Element ProjectSummaryView::stats_row() {
    const StatusCounts& totals = state_.totals();
    // Builds one tile, which shows a figure and also toggles a filter. The label given to a screen
    // reader joins the name and the value, because the two are separate texts on screen.
    const auto tile = [this](std::string_view name, std::string_view label_id, std::string value,
                             std::string_view tooltip_id, std::optional<Color> tone, SummaryFilter filter) {
        // The messages tile stands for All, so it is the active one while no narrower filter is
        // set.
        const bool active = state_.filter() == filter;
        const std::string label = t(label_id);
        return column({text(label).xs().muted(),
                       text(value).text_size(rem(1.125)).semibold().color(tone.value_or(Role::Foreground))})
            .gap(rem(0.125))
            .pad(rem(0.75), rem(0.625))
            .min_width(116)
            .grow()
            .rounded()
            .border(active ? Color(Role::Primary) : Color(Role::Border))
            .fill(active ? alpha(Role::Primary, 0.08) : alpha(Role::Secondary, 0.35))
            .hover_border(alpha(Role::Primary, 0.65))
            .id(fmt::format("summary.stat.{}", name), fmt::format("stat-{}", name))
            .label(fmt::format("{}: {}", label, value))
            .tooltip(t(tooltip_id))
            .checked(active, Choice::Toggle)
            .focusable()
            .on_click([this, filter] { change(state_.click_tile(filter)); });
    };
    // A count of 0 gives no tone, so its figure keeps the plain text colour; 3 missing messages
    // give Warning.
    const auto signal = [](std::size_t count, Role role) {
        return count > 0 ? std::optional<Color>(role) : std::nullopt;
    };
    // Absent when there is nothing to translate into any target language. The tile then shows a
    // dash, since 0% would read as work left to do.
    const std::optional<std::size_t> coverage = state_.coverage();
    Element tiles = flow().gap(rem(0.5));
    tiles.add({tile("messages", "summary-stat-messages", number(totals.messages), "tooltip-summary-stat-messages",
                    std::nullopt, SummaryFilter::All),
               tile("coverage", "summary-stat-coverage", coverage ? fmt::format("{}%", *coverage) : "\u2014",
                    "tooltip-summary-stat-coverage", coverage_tone(coverage, totals), SummaryFilter::Translated),
               tile("missing", "summary-stat-missing", number(totals.missing), "tooltip-summary-stat-missing",
                    signal(totals.missing, Role::Warning), SummaryFilter::Missing),
               tile("untranslated", "summary-stat-untranslated", number(totals.untranslated),
                    "tooltip-summary-stat-untranslated", signal(totals.untranslated, Role::Warning),
                    SummaryFilter::Untranslated)});
    // This tile appears only once there is a protected term, while the others stay even at 0. The
    // Protected filter can be chosen without it, because search_row always has a pill for it.
    if (totals.protected_terms > 0)
        tiles.add(tile("protected", "summary-stat-protected", number(totals.protected_terms),
                       "tooltip-summary-stat-protected", Role::Info, SummaryFilter::Protected));
    tiles.add(
        {tile("duplicates", "summary-stat-duplicates", number(totals.duplicates), "tooltip-summary-stat-duplicates",
              signal(totals.duplicates, Role::Danger), SummaryFilter::Duplicates),
         tile("extra", "summary-stat-extra", number(totals.extra), "tooltip-summary-stat-extra",
              signal(totals.extra, Role::Warning), SummaryFilter::Extra)});
    return tiles;
}

Element ProjectSummaryView::locales_row() {
    Element section = column({text(t("summary-locales-heading")).xs().semibold().muted()}).gap(rem(0.5));
    const auto& visible = state_.visible_locales();
    if (visible.empty()) {
        Element notice = row({text(t("summary-no-target-locales")).xs().muted().grow()})
                             .pad(rem(0.75), rem(0.625))
                             .rounded()
                             .border();
        // Only a single project gets the button. Its event names no member, so in a workspace it
        // could not say whose configuration to open.
        if (!state_.in_workspace())
            notice.add(button(Icon::Settings2, t("summary-add-locales-btn"), Variant::Outline, Size::ExtraSmall)
                           .id("summary.configure-locales", "summary-configure-locales-btn")
                           .tooltip(t("tooltip-summary-configure-locales"))
                           .on_click([this] { request({.kind = ProjectSummaryEvent::Kind::OpenProjectConfig}); }));
        return section.add(notice);
    }
    Element list = column().gap(rem(0.25));
    // Two different numbers go to locale_row: the place on screen, which ends up in an element id,
    // and the index into the state's languages. With visible languages 0 and 2, the second row has
    // position 1 and shows language 2.
    for (std::size_t position = 0; position < visible.size(); ++position)
        list.add(locale_row(position, visible[position]));
    return section.add(list);
}

Element ProjectSummaryView::locale_row(std::size_t position, std::size_t index) {
    // The visible indices and the languages are two separate lists in the state, so the index is
    // checked before it is used on the other one.
    if (index >= state_.locales().size())
        return {};
    const LocaleStatusSummary& locale = state_.locales()[index];
    // The filter is optional, and an empty optional equals no string, so no language is active
    // while the filter is unset.
    const bool active = state_.language_filter() == locale.locale;
    const std::size_t percent = locale.completion_percent();
    // Red is for what the build cannot write, a key given twice; a language with messages left to translate is
    // only unfinished.
    const Role tone = locale.counts.duplicates > 0 ? Role::Danger
                      : locale.counts.missing > 0 || locale.counts.untranslated > 0 || locale.counts.extra > 0
                          ? Role::Warning
                          : Role::Success;
    // What a sighted user reads in the row, the figures included, is what a screen reader says of it.
    std::vector<std::string> spoken{tf("tooltip-summary-locale-row", {{"locale", locale.locale}})};
    // The source language is not measured against itself: here and below, this test leaves out its
    // percentage, its translated chip and its progress bar.
    if (!locale.is_source)
        spoken.push_back(fmt::format("{}%", percent));
    // Records the chip's words in spoken and draws the chip from the same string, so what is read
    // aloud cannot differ from what is shown. The order of the calls below is also the order in
    // which the figures are spoken.
    const auto chip = [&spoken](std::string_view id, std::size_t count, Role color) {
        spoken.push_back(tf(id, {{"count", count}}));
        return status_chip(spoken.back(), color);
    };
    const std::string tooltip = tf("tooltip-summary-locale-row", {{"locale", locale.locale}});
    Element chips = flow().gap(rem(0.25)).grow().min_width(0);
    // The translated count is shown even at 0, so a language that nobody has started still has a
    // figure. The other chips appear only above 0.
    if (!locale.is_source)
        chips.add(chip("summary-locale-translated", locale.counts.translated, Role::Success));
    if (locale.counts.untranslated > 0)
        chips.add(chip("summary-locale-untranslated", locale.counts.untranslated, Role::Warning));
    if (locale.counts.missing > 0)
        chips.add(chip("summary-locale-missing", locale.counts.missing, Role::Warning));
    if (locale.counts.duplicates > 0)
        chips.add(chip("summary-locale-duplicates", locale.counts.duplicates, Role::Danger));
    if (locale.counts.extra > 0)
        chips.add(chip("summary-locale-extra", locale.counts.extra, Role::Warning));
    // In a narrow pane the chips move below the language and its bar.
    Element line =
        flow({text(locale.is_source ? tf("summary-source-locale-badge", {{"locale", locale.locale}}) : locale.locale)
                  .xs()
                  .mono()
                  .semibold()
                  .width(locale.is_source ? 120 : 72)
                  .rigid()})
            .gap(rem(0.75));
    // The bar takes a fraction, so 80 percent becomes 0.8. Without the cast this would be an
    // integer division, giving 0 for everything below 100.
    if (!locale.is_source)
        line.add(row({progress_bar(static_cast<double>(percent) / 100, tone),
                      text(fmt::format("{}%", percent)).xs().mono().muted().width(34)})
                     .gap(rem(0.5))
                     .width(140)
                     .rigid());
    // The label is joined here because the chips above have to fill spoken first. The click
    // handler copies the language tag, since locale refers into a list that a later sync may
    // replace.
    return line.add(chips)
        .pad(rem(0.75), rem(0.5))
        .rounded()
        .border(active ? Color(Role::Primary) : Color(Role::Border))
        .fill(active ? alpha(Role::Primary, 0.08) : Color(Role::Background))
        .hover_fill(alpha(Role::Secondary, 0.35))
        .id(fmt::format("summary.locale.{}", locale.locale), fmt::format("summary-locale-row-{}", position))
        .label(join(spoken, ", "))
        .tooltip(tooltip)
        .checked(active, Choice::Toggle)
        .focusable()
        .on_click([this, tag = locale.locale] { change(state_.toggle_language(tag)); });
}

Element ProjectSummaryView::search_row() {
    Element search_line = row({Element(search_input_).grow()}).gap(rem(0.5));
    // No pill stands for the language filter, so while one is set this button names it and takes
    // it off.
    if (const auto& language = state_.language_filter())
        search_line.add(
            button(Icon::X, tf("summary-locale-filter-clear", {{"locale", *language}}), Variant::Outline, Size::Small)
                .id("summary.locale-filter.clear", "summary-clear-locale-filter")
                .tooltip(tf("tooltip-summary-locale-filter-clear", {{"locale", *language}}))
                .on_click([this] { change(state_.clear_language()); }));
    const StatusCounts& totals = state_.totals();
    // In the order of kPills, as the loop below matches the two by index; with fewer entries than
    // pills it would read past the end. The last entry, for the translated pill, is deliberately
    // without a count.
    const std::optional<std::size_t> counts[] = {
        totals.messages,        state_.issue_count(), totals.missing, totals.untranslated,
        totals.protected_terms, totals.duplicates,    totals.extra,   std::nullopt};
    Element pills = flow().gap(rem(0.375));
    for (std::size_t index = 0; index < std::size(kPills); ++index) {
        const FilterSpec& pill = kPills[index];
        const std::optional<std::size_t> count = counts[index];
        // An absent count and a count of 0 both leave the bare label, while 12 adds "(12)" after
        // it.
        const std::string label =
            count && *count > 0 ? fmt::format("{} ({})", t(pill.label_id), *count) : t(pill.label_id);
        pills.add(choice_button(label, state_.filter() == pill.filter)
                      .id(fmt::format("summary.filter.{}", pill.name), fmt::format("filter-{}", pill.name))
                      .tooltip(t(pill.tooltip_id))
                      .on_click([this, filter = pill.filter] { change(state_.select_filter(filter)); }));
    }
    return column({search_line, pills.group(t("summary-filter-label"))}).gap(rem(0.625));
}

Element ProjectSummaryView::heading_row(const SummaryRow& row) {
    // Serves both headings: any kind other than DuplicatesHeading is drawn as the extra one, which
    // holds because build_row sends only these two here.
    const bool duplicates = row.kind == SummaryRow::Kind::DuplicatesHeading;
    const Role color = duplicates ? Role::Danger : Role::Warning;
    // The parameter named row hides the kit's function of that name, hence the qualified call here
    // and in the other builders that take a row. The chip shows row.index, which is the count of
    // entries in the case of a heading.
    return kit::row({text(t(duplicates ? "summary-duplicates-heading" : "summary-extra-heading"))
                         .xs()
                         .semibold()
                         .color(color),
                     status_chip(number(row.index), color)})
        .gap(rem(0.5));
}

Element ProjectSummaryView::items_heading_row(const SummaryRow& row) {
    return kit::row(
        {text(t("summary-items-heading")).xs().semibold().muted().grow(),
         text(tf("summary-items-count", {{"shown", row.shown}, {"total", row.total}})).xs().mono().muted().rigid()});
}

Element ProjectSummaryView::empty_row(const SummaryRow& row) {
    std::string message;
    // Tells a list that the filters have emptied from one that has no messages at all. The source
    // language is named only for a single project, since the members of a workspace may each have
    // their own.
    if (!row.no_messages)
        message = t("summary-items-no-match");
    else if (state_.in_workspace())
        message = t("summary-workspace-no-messages");
    else
        message = tf("summary-items-empty", {{"locale", state_.source_locale()}});
    return kit::row({icon(row.no_messages ? Icon::Info : Icon::Search).muted(), text(message).xs().muted()})
        .gap(rem(0.5))
        .pad(rem(0.75), rem(0.75))
        .rounded()
        .border();
}

Element ProjectSummaryView::group_header_row(const SummaryRow& row) {
    const auto& workspace = state_.workspace();
    // Groups exist only in a workspace, so without one, or with an index past its groups, the row
    // stays empty.
    if (!workspace || row.index >= workspace->groups.size())
        return {};
    const WorkspaceProjectGroup& group = workspace->groups[row.index];
    // As in the header, the tags move below the name in a narrow pane.
    Element left =
        flow({kit::row({icon(Icon::Languages).color(Role::Primary), text(shown_text(group.name)).xs().semibold()})
                  .gap(rem(0.5)),
              tag(source_format_label(group.source_format))})
            .gap(rem(0.5));
    // A member can lack a known source language, and a tag with no language in it would say
    // nothing.
    if (!group.source_locale.empty())
        left.add(tag(tf("summary-source-locale-badge", {{"locale", group.source_locale}})));
    // The first group has no padding on top; the later ones add a little to the gap left by the
    // messages above them.
    return kit::row({left.grow(), text(tf("summary-items-count", {{"shown", row.shown}, {"total", row.total}}))
                                      .xs()
                                      .mono()
                                      .muted()
                                      .rigid()})
        .pad(0, row.first ? 0 : rem(0.25), 0, 0);
}

// The row as a whole jumps to the message in the source, while its badges and duplicate chips have
// targets of their own. Texts are read from the state during the build, and whatever a click needs
// later is copied into its handler.
Element ProjectSummaryView::item_row(const SummaryRow& row) {
    const std::size_t index = row.index;
    const MessageStatusEntry& entry = state_.message(index);
    // What the project wrote, as the window shows it; the events keep the key as it is.
    const std::string shown_key = shown_text(entry.key);
    const std::string source_preview = shown_text(entry.source_preview);
    const RowOwner owner = state_.owner_of_message(index);
    // Copied for the handlers, which run long after this call. The owner's root is only a pointer
    // and is used just while the row is built.
    const std::optional<ProjectKey> project = owner.project;
    // Calling jump does not jump; it returns a handler that does so on the click. The inner lambda
    // holds the project and the span by value, because the outer one and its argument are gone by
    // then.
    const auto jump = [this, project](const SpanInfo& span) {
        return [this, project, span] {
            request({.kind = ProjectSummaryEvent::Kind::JumpToSpan, .project = project, .span = span});
        };
    };

    Element key_line =
        kit::row(
            {kit::row({text(shown_key).xs().mono().semibold().cell(kKeyColumn),
                       location_text(format_span_for(*owner.root, entry.span))})
                 .gap(rem(0.5))
                 .grow()
                 .min_width(0)
                 .id(fmt::format("summary.item.{}.key", index), fmt::format("summary-item-key-{}", index))
                 // A click here is the row's, which jumps there too: no second control that the keyboard could miss.
                 .tooltip(tf("tooltip-summary-jump-source", {{"key", shown_key}}))})
            .gap(rem(0.5));
    // A key that the source repeats gets a chip leading to the first of the repeated places, while
    // a click elsewhere on the row goes to entry.span.
    if (!entry.source_duplicate_spans.empty())
        key_line.add(status_chip(t("summary-badge-duplicate"), Role::Danger)
                         .id(fmt::format("summary.item.{}.source-duplicate", index),
                             fmt::format("summary-item-src-dup-{}", index))
                         .tooltip(tf("tooltip-summary-jump-source-duplicate", {{"key", shown_key}}))
                         .on_click(jump(entry.source_duplicate_spans.front())));

    Element body = column({key_line}).gap(rem(0.25)).grow().min_width(0);
    if (!entry.source_preview.empty())
        body.add(text(source_preview).xs().muted().cell(kSourceColumn));

    // These point into the entry's own list and are good only while the row is being built, so no
    // handler may keep one.
    std::vector<const LocaleItemStatus*> badges;
    // With a language filter the row shows only that language's badge, or none if the message has
    // no entry for it. Without one, it shows every language in the entry's order.
    if (const auto& language = state_.language_filter()) {
        if (const LocaleItemStatus* status = entry.find_locale(*language))
            badges.push_back(status);
    } else {
        for (const LocaleItemStatus& status : entry.locales)
            badges.push_back(&status);
    }
    std::vector<std::string> spoken_states;
    if (!badges.empty()) {
        Element line = flow().gap(rem(0.375)).pad(0, rem(0.125), 0, 0);
        for (std::size_t position = 0; position < badges.size(); ++position) {
            const LocaleItemStatus& status = *badges[position];
            const StateLook& look = look_of(status.state);
            const MessageArgs args{{"locale", status.locale}, {"key", shown_key}};
            // Gives each badge a number of its own across all messages: the second badge of
            // message 3 gets 3 * 1024 + 1 = 3073. The numbers stay distinct as long as no message
            // has more than 1024 badges. With a language filter the single badge is at position 0.
            const std::size_t number = index * 1024 + position;
            // A missing translation has no place of its own to open, so its badge leads to the
            // message in the source.
            const SpanInfo& target = status.state == LocaleItemState::Missing ? entry.span : status.span;
            std::string spoken =
                tf("summary-item-state-spoken", {{"locale", status.locale}, {"state", t(look.word_id)}});
            // A Tab stop of its own, named by what it does for this message and language.
            const std::string tooltip = tf(look.tooltip_id, args);
            // The chip's label says what a click on it does, while the group around it carries the
            // language and its state in words, which is what the table cell is to convey.
            Element group = kit::row({status_chip(tf(look.badge_id, args), look.color)
                                          .id(fmt::format("summary.item.{}.locale.{}", index, status.locale),
                                              fmt::format("summary-item-loc-{}", number))
                                          .label(tooltip)
                                          .tooltip(tooltip)
                                          .focusable()
                                          .on_click(jump(target))})
                                .gap(rem(0.25))
                                .label(spoken);
            if (const std::optional<int> column = locale_column(status.locale))
                group.cell(*column);
            // This has to stay after the group has taken its label from spoken, since the move
            // leaves the string without its text.
            spoken_states.push_back(std::move(spoken));
            // The chip joins the group of its language's badge, so both share one cell of the
            // table.
            if (!status.duplicate_spans.empty())
                group.add(status_chip(t("summary-badge-duplicate"), Role::Danger)
                              .id(fmt::format("summary.item.{}.locale.{}.duplicate", index, status.locale),
                                  fmt::format("summary-item-loc-dup-{}", number))
                              .tooltip(tf("tooltip-summary-jump-locale-duplicate", args))
                              .on_click(jump(status.duplicate_spans.front())));
            line.add(group);
        }
        body.add(line);
    }

    // The label sums up the key, the source text and the language states, so the row can be
    // understood without visiting each badge. Without badges it is the key alone.
    Element item =
        kit::row({body})
            .pad(rem(0.75), rem(0.5))
            .fill(Role::Background)
            .hover_fill(alpha(Role::Secondary, 0.28))
            .id(fmt::format("summary.item.{}", index), fmt::format("summary-item-row-{}", index))
            .label(spoken_states.empty()
                       ? shown_key
                       : tf("summary-item-spoken",
                            {{"key", shown_key}, {"source", source_preview}, {"states", join(spoken_states, ", ")}}))
            .on_click(jump(entry.span))
            .focusable() // the menu key opens its menu
            .menu([this, project, key = entry.key, preview = entry.source_preview] {
                // Like jump, this returns a handler for later. Each menu entry keeps its own
                // copies, as it is chosen after this lambda has returned.
                const auto ask = [this, project, key](ProjectSummaryEvent::Kind kind, std::string text) {
                    return [this, project, key, kind, text] {
                        request({.kind = kind, .project = project, .key = key, .source_text = text});
                    };
                };
                // Only DoNotTranslate sends the source text along. The other two leave it empty
                // and name the message by project and key.
                return Menu{
                    {t("summary-ctx-preview-message"), Icon::Play, ask(ProjectSummaryEvent::Kind::PreviewMessage, {})},
                    {t("summary-ctx-do-not-translate"), Icon::Lock,
                     ask(ProjectSummaryEvent::Kind::DoNotTranslate, preview)},
                    kSeparator,
                    {.label = t("summary-ctx-delete-message"),
                     .icon = Icon::Trash,
                     .action = ask(ProjectSummaryEvent::Kind::DeleteMessage, {}),
                     .danger = true},
                };
            });
    // block_edges paints all sides of a row in one colour, so the first and last rows are at full
    // strength on their inner side too. The rows between them are fainter, which keeps the lines
    // between messages in the background.
    return block_edges(item, row.first, row.last,
                       row.first || row.last ? Color(Role::Border) : alpha(Role::Border, 0.6));
}

Element ProjectSummaryView::extra_row(const SummaryRow& row) {
    const ExtraKeyEntry& entry = state_.extra(row.index);
    // In a workspace the list holds the extra keys of all members, so the owner is found from the
    // index. It supplies the root that shortens the path, the name for the tag and the project
    // that the jump has to name.
    const RowOwner owner = state_.owner_of_extra(row.index);
    const std::string key = shown_text(entry.key);
    const std::string tooltip = tf("tooltip-summary-jump-extra", {{"key", key}, {"locale", entry.locale}});
    Element item =
        column({kit::row({name_tag(owner.name), status_chip(entry.locale, Role::Warning),
                          text(key).xs().mono().semibold(), location_text(format_span_for(*owner.root, entry.span))})
                    .gap(rem(0.5))})
            .gap(rem(0.125))
            .pad(rem(0.75), rem(0.5))
            .fill(Role::Background)
            .hover_fill(alpha(Role::Secondary, 0.28))
            .id(fmt::format("summary.extra.{}", row.index), fmt::format("summary-extra-row-{}", row.index))
            .label(tooltip)
            .tooltip(tooltip)
            .on_click([this, project = owner.project, span = entry.span] {
                request({.kind = ProjectSummaryEvent::Kind::JumpToSpan, .project = project, .span = span});
            });
    if (!entry.preview.empty())
        item.add(text(shown_text(entry.preview)).xs().muted());
    // The edge is a fainter shade of the heading's colour: Warning here, Danger for the
    // duplicates.
    return block_edges(item, row.first, row.last, alpha(Role::Warning, 0.4));
}

// A duplicate has two places to open, so the row itself has no click of its own and each location
// is a separate link.
Element ProjectSummaryView::duplicate_row(const SummaryRow& row) {
    const DuplicateKeyOccurrence& occurrence = state_.duplicate(row.index);
    const RowOwner owner = state_.owner_of_duplicate(row.index);
    // The references captured here are good because link is called only within this function. The
    // click handler inside it copies the project and the span, as it outlives both.
    const auto link = [&](std::string_view which, std::string_view text_id, std::string_view tooltip_id,
                          const SpanInfo& span, Role color) {
        // A span without a file is shown as "?" in the text and in the tooltip, so the link keeps
        // a readable name.
        const std::string location = shown_text(format_span_for(*owner.root, span).value_or("?"));
        const std::string tooltip = tf(tooltip_id, {{"key", shown_text(occurrence.key)}, {"location", location}});
        // The word in which keeps the ids of the two links apart: row 4 has
        // "summary.duplicate.4.first" and "summary.duplicate.4.again".
        return text(tf(text_id, {{"location", location}}))
            .xs()
            .mono()
            .color(color)
            .hover_color(Role::Primary)
            .id(fmt::format("summary.duplicate.{}.{}", row.index, which),
                fmt::format("summary-dup-{}-{}", which, row.index))
            .label(tooltip)
            .tooltip(tooltip)
            .on_click([this, project = owner.project, span] {
                request({.kind = ProjectSummaryEvent::Kind::JumpToSpan, .project = project, .span = span});
            });
    };
    Element item =
        flow({name_tag(owner.name), status_chip(occurrence.locale, Role::Danger),
              text(shown_text(occurrence.key)).xs().mono().semibold().rigid(),
              link("first", "summary-duplicate-first", "tooltip-summary-jump-dup-first", occurrence.first, Role::Muted),
              link("again", "summary-duplicate-again", "tooltip-summary-jump-dup-again", occurrence.duplicate,
                   Role::Danger)})
            .gap(rem(0.5))
            .pad(rem(0.75), rem(0.5))
            .fill(Role::Background)
            .id("", fmt::format("summary-dup-row-{}", row.index));
    return block_edges(item, row.first, row.last, alpha(Role::Danger, 0.4));
}

} // namespace tarvelin
