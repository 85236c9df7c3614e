/*
 * Builds the centre pane as a stack of pages between a banner and a status bar, and keeps it in
 * step with the studio state. `update` is the one path for this: it asks `which_content` what to
 * show, brings the editor concerned up to date, switches the page and then refreshes the views,
 * whose build functions read the state afresh. The two editors are lasting widgets that remember
 * which load or report they show, so that an update doesn't needlessly replace their text. What
 * the user does goes out through the handlers, the mode action or the project holds.
 */
#include "gui/studio/center_pane.h"

#include "base/shown_text.h"
#include "base/text.h"
#include "base/utf8.h"
#include "gui/i18n/i18n.h"
#include "gui/kit/kit.h"
#include "gui/model/highlighter/language.h"
#include "gui/model/home_paths.h"
#include "gui/studio/studio_toolbar.h"
#include "gui/views/code_editor/syntax_colors.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvelin {

using namespace kit;

namespace {

constexpr std::size_t kRecentShown = 5;

/// Once the text between them is cut away, the plain tags are cut too rather than run off the bar; a warning stays.
Element status_tags(const std::vector<StatusTag>& tags) {
    return row(each(tags,
                    [](const StatusTag& each) {
                        return tag(each.label, each.warning ? Tone::Warning : Tone::Secondary).rigid(each.warning);
                    }))
        .gap(rem(0.375));
}

/// The stack hands the focus to the page's first field after the old focus in the window's chain, which can be a
/// field far down a form; the first field of the page itself is where a reader starts.
void focus_first_field(QWidget* page) {
    // The chain is a ring through the whole window, so the walk ends when it is back at the page.
    // If no field qualifies, the focus stays where the stack put it.
    for (QWidget* next = page->nextInFocusChain(); next != page; next = next->nextInFocusChain()) {
        // Visibility is asked relative to the page, so fields the page itself hides are passed
        // over. The ancestor test leaves out widgets of the tree, the assistant and other pages,
        // which share the chain.
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(page) && next->isEnabled() &&
            page->isAncestorOf(next)) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

} // namespace

// Members are initialised in the order the class declares them, which puts `stack_` and the two
// editors before the pages. Keep that order, as the pages take `stack_` as their parent. The
// editors' callbacks look up `handlers_` through `this` when they run.
CenterPane::CenterPane(QWidget* parent, StudioState& state, SourceDocument& document, ProjectHolds& holds,
                       CenterPaneHandlers handlers)
    : QWidget(parent),
      state_(state),
      document_(document),
      holds_(holds),
      handlers_(std::move(handlers)),
      stack_(new QStackedWidget(this)),
      source_editor_(new CodeEditor(this, {.identity = {"editor.source", t("tooltip-editor-source")},
                                           .on_edit = [this] { handlers_.source_edited(); },
                                           .on_escape = [this] { handlers_.leave_editor(); }})),
      output_editor_(new CodeEditor(this, {.identity = {"editor.output", t("tooltip-editor-output")},
                                           .read_only = true,
                                           .on_escape = [this] { handlers_.leave_editor(); }})),
      start_screen_(new View(stack_, [this] { return build_start_screen(); })),
      source_page_(new View(stack_, [this] { return build_source_page(); })),
      missing_notice_(new View(stack_, [this] { return build_missing_notice(); })),
      summary_(new View(stack_, [this] { return build_summary(); })),
      status_bar_(new View(this, [this] { return build_status_bar(); })),
      ai_banner_(new View(this, [this] { return build_ai_banner(); })) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ai_banner_);
    // The stack alone has a stretch factor, so it takes the spare height while the banner and the
    // status bar keep to their own.
    layout->addWidget(stack_, 1);
    layout->addWidget(status_bar_);
    // The order counts: these four pages take the indices 0 to 3, so the output page added next
    // gets 4, the number by which `page_for` finds it. Pages set later are appended behind it and
    // don't shift it. A page put in before it would.
    for (QWidget* page : {static_cast<QWidget*>(start_screen_), static_cast<QWidget*>(source_page_),
                          static_cast<QWidget*>(missing_notice_), static_cast<QWidget*>(summary_)})
        stack_->addWidget(page);
    auto* output_page = new View(stack_, [this] { return Element(output_editor_).grow(); });
    stack_->addWidget(output_page);
    output_editor_->set_value(t("editor-placeholder-output"));
    source_editor_->set_value(t("editor-placeholder-open"));
    update();
}

// The stack becomes the widget's parent. The update at the end lets the overview take the place of
// the summary at once if an overview is what the state asks for.
void CenterPane::set_overview(QWidget* overview) {
    overview_ = overview;
    stack_->addWidget(overview);
    update();
}

void CenterPane::set_glossary_view(QWidget* view) {
    glossary_view_ = view;
    stack_->addWidget(view);
    update();
}

void CenterPane::set_config_editors(QWidget* form, QWidget* workspace_editor,
                                    std::function<void(ConfigEditorMode)> set_mode) {
    // The form and the mode action are stored before the page is made, since the page's build
    // function reads the one and its tabs call the other.
    config_form_ = form;
    set_config_mode_ = std::move(set_mode);
    config_form_page_ = new View(stack_, [this] { return build_config_form_page(); });
    stack_->addWidget(config_form_page_);
    workspace_config_editor_ = workspace_editor;
    stack_->addWidget(workspace_editor);
    update();
}

// Gives a page for every content, even before the later pages are set: the summary stands in for
// an overview, the glossary or the workspace editor, and the source page for the configuration
// form. `update` can therefore pass the result on without a null test.
QWidget* CenterPane::page_for(CenterContent content) const {
    switch (content) {
    case CenterContent::StartScreen: return start_screen_;
    case CenterContent::MissingProject: return missing_notice_;
    case CenterContent::SourceEditor: return source_page_;
    // The configuration has two pages. The form is taken only if it has been set and the mode is
    // `Gui`; in TOML mode the file is edited in the ordinary source page.
    case CenterContent::ProjectConfigEditor:
        return config_form_page_ && shown_config_mode(state_) == ConfigEditorMode::Gui ? config_form_page_
                                                                                       : source_page_;
    case CenterContent::OutputViewer: return stack_->widget(4);
    case CenterContent::ProjectOverview:
    case CenterContent::WorkspaceOverview: return overview_ ? overview_ : summary_;
    case CenterContent::Glossary: return glossary_view_ ? glossary_view_ : summary_;
    case CenterContent::WorkspaceConfigEditor: return workspace_config_editor_ ? workspace_config_editor_ : summary_;
    }
    return start_screen_;
}

// The steps depend on their order. The editors are filled before their page comes up, and the page
// is switched before the views are refreshed, because the status bar asks the stack which page is
// current.
void CenterPane::update() {
    const CenterContent content = which_content(state_);
    if (content == CenterContent::SourceEditor || content == CenterContent::ProjectConfigEditor)
        sync_source_editor();
    if (content == CenterContent::OutputViewer)
        sync_active_output_editor();
    name_editors(content);
    QWidget* const page = page_for(content);
    const QWidget* const focused = QApplication::focusWidget();
    // This has to be worked out before the switch, which moves the focus itself. Focus that lies
    // outside the old page, say in the assistant, is left alone, and so is a window without any
    // focus, as a null widget has no ancestor.
    const bool focus_leaves = page != stack_->currentWidget() && stack_->currentWidget()->isAncestorOf(focused);
    stack_->setCurrentWidget(page);
    if (focus_leaves)
        focus_first_field(page);
    ai_banner_->setVisible(holds_.is_turn_running());
    // Hidden views are refreshed too, so each build function must cope with a state that its page
    // isn't meant for, such as no active project.
    for (View* view : {start_screen_, source_page_, missing_notice_, summary_, status_bar_, ai_banner_})
        view->refresh();
    // This page is made by `set_config_editors` and is null until then, so it can't stand in the
    // list above.
    if (config_form_page_)
        config_form_page_->refresh();
}

// Does two separate things: it takes over the document's text when the load counter has moved on,
// and it sets the read-only state on each call that gets that far. Without an editor file the
// editor is left as it is.
void CenterPane::sync_source_editor() {
    const std::optional<EditorFile>& file = document_.editor_file();
    if (!file)
        return;
    // Only a load or a merge replaces the editor's text: after a failed save it still holds what the user typed.
    if (shown_load_ != document_.loads()) {
        // A merge made while the editor tells of a keystroke is taken once the keystroke is done.
        if (source_editor_->editing()) {
            // `shown_load_` is still the old one here, so the later call finds the same difference
            // and takes the text then. With `this` as its context, the timer's call is dropped if
            // the pane is destroyed first.
            QTimer::singleShot(0, this, [this] { sync_source_editor(); });
            return;
        }
        shown_load_ = document_.loads();
        // A new text of the same file goes through `follow_value`, and the highlighter can stay.
        // Another file, or the first one, gets its own highlighter and a plain `set_value`.
        if (shown_path_ && same_path(*shown_path_, file->path)) {
            source_editor_->follow_value(document_.editor_text());
        } else {
            shown_path_ = file->path;
            source_editor_->set_highlighter(highlighter_for(language_from_source_path(file->path)));
            source_editor_->set_value(document_.editor_text());
        }
        // The document is told only after the editor has the text; the postponed case above
        // returns without reaching this.
        document_.taken();
    }
    // One reason is enough to lock the editor. This stands outside the load test because a hold on
    // the project can begin or end without a new load.
    source_editor_->set_read_only(!file->readable || file->unwritable ||
                                  holds_.is_active_project_held(state_.workspace));
}

void CenterPane::name_editors(CenterContent content) {
    // A screen reader tells the editor by the file it shows, as the status bar below it does.
    const std::string file = shown_text(status_line(state_, false).text);
    // An editor is named after the file only while its own content is shown, and otherwise gets
    // its plain name. Without this test both editors would carry the name of the one file in the
    // status line.
    const auto name = [&](CodeEditor* editor, CenterContent shows, std::string_view plain_id,
                          std::string_view named_id) {
        editor->setAccessibleName(
            to_qt(content == shows && !file.empty() ? tf(named_id, {{"file", file}}) : t(plain_id)));
    };
    name(source_editor_, CenterContent::SourceEditor, "tooltip-editor-source", "editor-source-named");
    name(output_editor_, CenterContent::OutputViewer, "tooltip-editor-output", "editor-output-named");
}

// Compares the output the state asks for with the one last shown and returns early if both the
// document and the report are the same. Otherwise it notes the new one first and then fills the
// editor, from the report itself or by a read in the background.
void CenterPane::sync_active_output_editor() {
    const LoadedProject* project = state_.workspace.active_project();
    const OutputDocument* output = project ? project->shown<OutputDocument>() : nullptr;
    const CompiledFile* file = output ? project->output_file(*output) : nullptr;
    // With no file to show, this is an empty report and a default document. That is remembered
    // like any other output, so the placeholder is set once and not on each update.
    const ShownOutput now{file ? project->build_report : nullptr, file ? *output : OutputDocument{}};
    // Two pointers have the same owner when neither is ordered before the other. This works
    // between the weak pointer and the shared one without locking, still holds for a report that
    // is gone, and counts two empty pointers as the same.
    const auto same_report = [](const auto& a, const auto& b) { return !a.owner_before(b) && !b.owner_before(a); };
    if (shown_output_ && shown_output_->document == now.document && same_report(shown_output_->report, now.report))
        return;
    // Must be asked before `shown_output_` is overwritten in the next line, or it would always
    // come out false.
    const bool other_file = !shown_output_ || shown_output_->document != now.document;
    shown_output_ = now;
    // The handle of the earlier read is let go before any branch below fills the editor, including
    // those that start no new read.
    output_read_ = {};
    if (!file) {
        output_editor_->set_highlighter(highlighter_for(TarvelinLanguage::Plaintext));
        output_editor_->set_value(t("editor-placeholder-output"));
        return;
    }
    const TargetCompileResult& target = project->build_report->targets[output->target_index];
    output_editor_->set_highlighter(highlighter_for(language_from_target_file(target.format, file->path)));
    // An output without a written path is shown straight from the report's contents, with no
    // background task.
    const std::optional<Path> written = project->written_output_path(*output);
    if (!written) {
        output_editor_->set_value(file->contents);
        return;
    }
    // The same file of a newer report keeps its text until the new one is read; another file shows none meanwhile.
    if (other_file)
        output_editor_->set_value("");
    // The boundary and the path are copied into the task, so it doesn't need the project, which
    // may change while the file is read. The handle is kept in a member for as long as this output
    // is the one shown.
    output_read_ = run_in_background([boundary = project->boundary(), path = *written](
                                         std::stop_token) { return LoadedProject::read_output(boundary, path); },
                                     [this](std::string text) { output_editor_->set_value(text); });
}

Element CenterPane::build_start_screen() {
    const auto start_button = [](Icon glyph, std::string_view label_id, std::string id, std::string element,
                                 std::string_view tip_id, const std::function<void()>& action) {
        // The action is copied into the click, since the reference passed in needn't outlive this
        // call. A handler that was not set makes the button do nothing.
        return button(glyph, t(label_id), Variant::Outline, Size::Default)
            .id(std::move(id), std::move(element))
            .tooltip(t(tip_id))
            .on_click([action] {
                if (action)
                    action();
            });
    };
    Elements recent;
    const std::vector<Path>& recent_projects = state_.settings.recent_projects;
    // At most the first five are listed: with 3 recent projects the loop runs 3 times, with 8 it
    // stops after 5.
    for (std::size_t i = 0; i < std::min(kRecentShown, recent_projects.size()); ++i) {
        // The path is copied for the click, which comes after the loop has ended and must not
        // depend on the settings' list staying as it is.
        const Path path = recent_projects[i];
        const std::string label = abbreviate_home(path);
        const std::string last = tidy_path(path).filename();
        // The row is headed by the last part of the path, or by the whole label if that part is
        // empty, as for a root folder, or not valid UTF-8. The label is repeated below only where
        // it differs: `/srv/app` is headed `app` with the path under it.
        const std::string name = last.empty() || !is_valid_utf8(last) ? label : last;
        recent.push_back(list_row({icon(Icon::Folder).muted(),
                                   column({text(name).medium(), text(label).xs().muted().when(name != label)}).grow()})
                             .gap(rem(0.5))
                             .id("editor.empty.recent." + std::to_string(i))
                             .tooltip(tf("tooltip-editor-empty-recent", {{"path", label}}))
                             .on_click([this, path] { handlers_.open_recent(path); }));
    }
    return column(
               {
                   text(t("editor-empty-heading")).semibold().self(Align::Center),
                   // Beside the AI panel the pane can be narrower than the three buttons.
                   flow({start_button(Icon::FolderOpen, "editor-empty-open-btn", "editor.empty.open-project",
                                      "empty-open-btn", "tooltip-editor-empty-open", handlers_.open_project),
                         start_button(Icon::FilePlus, "editor-empty-new-btn", "editor.empty.new-project",
                                      "empty-new-btn", "tooltip-editor-empty-new", handlers_.new_project),
                         start_button(Icon::FolderOpen, "editor-empty-import-btn", "editor.empty.import-localizations",
                                      "empty-import-btn", "tooltip-empty-import", handlers_.import_localizations)})
                       .gap(rem(0.5))
                       .justify(Align::Center)
                       .self(Align::Stretch),
                   row({card({text(t("editor-empty-recent-heading")).xs().semibold().muted(),
                              column(std::move(recent)).gap(rem(0.25))})
                            .max_width(380)
                            .grow()
                            .id("editor.empty.recent")})
                       .justify(Align::Center)
                       .self(Align::Stretch)
                       .when(!recent_projects.empty()),
               })
        .gap(rem(0.75))
        .align(Align::Center)
        .justify(Align::Center)
        .pad(rem(1.5))
        .grow();
}

// The notices are all built each time and `when` decides which appear above the editor. Their
// texts are therefore worked out even for a notice that stays away, which is why the values below
// fall back to empty strings.
Element CenterPane::build_source_page() {
    const LoadedProject* project = state_.workspace.active_project();
    // In form mode the form's page carries the header.
    const bool config_shown = shown_config_mode(state_) == ConfigEditorMode::Toml;
    // The load error is told only above the TOML text. The notice further down reads `load_error`
    // through `project` only if this is true, so the null test belongs here.
    const bool broken = config_shown && project && project->load_error;
    const std::optional<EditorFile>& file = document_.editor_file();
    const std::string unwritable = file && file->unwritable ? *file->unwritable : "";
    // A file that can't be read gets no offer to make it again, even if it is marked as gone.
    const bool gone = file && file->readable && file->gone;
    const std::string shown = file ? display_path(file->path) : "";
    return column({
                      build_config_header().when(config_shown),
                      row({icon(Icon::TriangleAlert).color(Role::Danger),
                           paragraph(broken ? *project->load_error : "").mono().xs().color(Role::Danger).grow()})
                          .gap(rem(0.5))
                          .align(Align::Start)
                          .pad(rem(0.75), rem(0.5))
                          .tint(Role::Danger, 0.45, 0.10)
                          .id("editor.config-error")
                          .when(broken),
                      row({icon(Icon::Lock).muted(),
                           paragraph(tf("editor-read-only-notice", {{"error", unwritable}})).xs().grow()})
                          .gap(rem(0.5))
                          .align(Align::Start)
                          .pad(rem(0.75), rem(0.5))
                          .tint(Role::Warning, 0.45, 0.10)
                          .id("editor.read-only")
                          .when(!unwritable.empty()),
                      row({icon(Icon::TriangleAlert).color(Role::Warning),
                           paragraph(tf("editor-gone-notice", {{"path", shown}})).xs().grow(),
                           button(Icon::FilePlus, t("editor-gone-recreate-btn"), Variant::Outline, Size::ExtraSmall)
                               .id("editor.gone.recreate")
                               .tooltip(tf("tooltip-editor-gone-recreate", {{"path", shown}}))
                               .on_click([this] { handlers_.recreate_source(); })})
                          .gap(rem(0.5))
                          .align(Align::Start)
                          .pad(rem(0.75), rem(0.5))
                          .tint(Role::Warning, 0.45, 0.10)
                          .id("editor.gone")
                          .when(gone),
                      Element(source_editor_).grow(),
                  })
        .grow();
}

// Shared by the form's page and the source page, so the mode tabs and the close button are the
// same in both. Closing is possible only once the configuration is loaded and has no load error.
Element CenterPane::build_config_header() {
    const LoadedProject* project = state_.workspace.active_project();
    const bool can_close = project && project->config_loaded && !project->load_error;
    const bool toml = shown_config_mode(state_) == ConfigEditorMode::Toml;
    const auto mode_tab = [this](ConfigEditorMode mode, bool selected, std::string_view label_id,
                                 std::string_view tip_id, std::string id) {
        return segment(t(label_id), selected)
            .id(std::move(id))
            .label(t(label_id))
            .tooltip(t(tip_id))
            .on_click([this, mode] { set_config_mode_(mode); });
    };
    return header_bar({icon(Icon::FileCog).muted(), text(t("config-editor-title")).medium(),
                       // In a narrow pane the file name gives way before the title.
                       tag("tarvelin.toml").rigid(false), spacer(),
                       segmented({mode_tab(ConfigEditorMode::Gui, !toml, "config-mode-gui", "tooltip-config-mode-gui",
                                           "editor.config-mode.gui"),
                                  mode_tab(ConfigEditorMode::Toml, toml, "config-mode-toml", "tooltip-config-mode-toml",
                                           "editor.config-mode.toml")})
                           .id("", "config-editor-mode-tabs")
                           .group(t("config-mode-label")),
                       icon_button(Icon::X, t("tooltip-config-close"))
                           .id("config.close", "project-config-close-btn")
                           .label(t("ws-config-close-btn"))
                           .disabled(!can_close)
                           .on_click([this] { handlers_.close_config(); })});
}

Element CenterPane::build_config_form_page() {
    return column({build_config_header(), Element(config_form_).grow()}).grow();
}

Element CenterPane::build_missing_notice() {
    const LoadedProject* project = state_.workspace.active_project();
    // The view is refreshed in every state, so an empty element is the normal result when no
    // project is active.
    if (!project)
        return {};
    Element notice = empty_state(
        Icon::TriangleAlert, t("editor-missing-project-heading"),
        tf("editor-missing-project-body", {{"name", project->name()}, {"path", display_path(project->root)}}),
        {button(Icon::X, t("editor-missing-project-close-btn"))
             .id("editor.missing-project.close", "missing-project-close-btn")
             .tooltip(t("tooltip-editor-missing-project-close"))
             .on_click([this] { handlers_.close_missing(); })});
    return notice.id("editor.missing-project", "editor-missing-project");
}

// Stands in for the overviews, the glossary and the workspace editor until their widgets are set.
// The workspace is tested first, as in `which_content`, and its load error, if it has one, takes
// the place of the usual label.
Element CenterPane::build_summary() {
    if (const LoadedWorkspace* workspace = state_.workspace.active_workspace()) {
        return empty_state(Icon::Boxes, workspace->name,
                           workspace->load_error ? *workspace->load_error : t("summary-workspace-view-label"));
    }
    const LoadedProject* project = state_.workspace.active_project();
    if (!project)
        return {};
    // One row is made for each target, with its number of files. The card around them is left out
    // when there is no report or the report has no targets, so an empty list is fine.
    Elements targets;
    if (project->build_report) {
        for (const TargetCompileResult& target : project->build_report->targets) {
            targets.push_back(row({icon(Icon::Target).muted(), text(target.target_id).medium(),
                                   text(target_format_label(target.format)).xs().muted().grow(),
                                   tag(std::to_string(target.files.size()))})
                                  .gap(rem(0.5)));
        }
    }
    return page({
        row({icon(Icon::Languages, rem(1.25)).color(Role::Primary),
             text(project->name()).text_size(rem(1.25)).semibold(), spacer(),
             tag(project->status().label(), status_look(project->status()).tone)})
            .gap(rem(0.5)),
        text(display_path(project->root)).xs().muted(),
        card({text(t("tree-output-heading")).xs().semibold().muted(), column(std::move(targets)).gap(rem(0.5))})
            .when(project->build_report && !project->build_report->targets.empty()),
    });
}

// Built whether or not a turn is running; `update` shows or hides the whole view. The stop button
// goes straight to the project holds and not through a handler.
Element CenterPane::build_ai_banner() {
    return row({spinner().color(Role::Primary), icon(Icon::Bot).color(Role::Primary),
                text(t("banner-ai-control-message")).xs().grow(),
                button(Icon::Square, t("ai-chat-stop-btn"), Variant::Outline, Size::ExtraSmall)
                    .id("editor.ai-lock.stop", "ai-control-banner-stop-btn")
                    .tooltip(t("tooltip-editor-ai-stop"))
                    .on_click([this] { holds_.stop_turn(); })})
        .gap(rem(0.5))
        .pad(rem(0.75), rem(0.375))
        .tint(Role::Primary, 0.35, 0.10);
}

Element CenterPane::build_status_bar() {
    StatusLine line = status_line(state_, holds_.is_active_project_ai_locked());
    const std::optional<EditorFile>& file = document_.editor_file();
    // `status_line` sees only the state, so what the document knows is added here. The page is
    // tested because the document can have a file while another page is up. The tag goes in front,
    // ahead of the AI tag and the counts.
    if (stack_->currentWidget() == source_page_ && file && file->unwritable)
        line.right.insert(line.right.begin(), {t("status-read-only"), true});
    return row({status_tags(line.left), text(shown_text(line.text)).xs().muted().grow(), status_tags(line.right)})
        .gap(rem(0.5))
        .pad(rem(0.75), rem(0.25))
        .min_height(28)
        .border(Role::Border, Top)
        .fill(Role::Sidebar)
        .id("editor.status-bar");
}

} // namespace tarvelin
