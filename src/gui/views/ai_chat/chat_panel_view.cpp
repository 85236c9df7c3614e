/*
 * Draws the AI chat panel, and the strip that stands in for it, from a chat state and a model
 * state that it reads without changing, and reports what the user does as events to one handler.
 * It does not watch those states: the owner calls `chat_changed`, `models_changed` and `set_facts`
 * after a change. Chat changes are gathered into one queued `sync_list`, and a timer keeps the
 * time and the streamed text moving during a turn. The virtual list builds its rows on demand
 * through `build_row`, which has to agree with `row_count` on what stands in which row.
 */
#include "gui/views/ai_chat/chat_panel_view.h"

#include "base/overloaded.h"
#include "base/shown_text.h"
#include "base/text.h"
#include "base/unicode.h"
#include "gui/ai/usage_text.h"
#include "gui/i18n/i18n.h"
#include "gui/kit/kit.h"
#include "gui/kit/search_select.h"
#include "gui/kit/text_area.h"
#include "gui/kit/virtual_list.h"
#include "gui/views/ai_chat/chat_texts.h"

#include <QMetaObject>
#include <QTimer>
#include <fmt/format.h>

namespace tarvelin {

using namespace kit;

namespace {

// The prompt texts are numbered from 1, so this needs `ai-chat-quick-prompt-1` to
// `ai-chat-quick-prompt-5`; a higher count needs a text for each added number.
constexpr int kQuickPrompts = 5;

/// Says how many characters of a text the chat cut off; nothing when it cut none.
Element cut_note(std::size_t hidden) {
    return paragraph(tf("ai-chat-text-cut", {{"count", format_exact_tokens(hidden)}})).muted().when(hidden > 0);
}

/// A text of the chat, written out as `shown_chat_text` says.
Element chat_paragraph(std::string_view text) {
    const ShownChatText shown = shown_chat_text(text);
    return column({paragraph(shown.text), cut_note(shown.hidden)}).gap(rem(0.25));
}

// The frame shared by the welcome, user and answer rows. Tool and notice rows draw their own, with
// less padding above and below.
Element bubble(Elements children, Color border_color, Color fill_color) {
    return column(std::move(children)).gap(rem(0.25)).pad(rem(0.625)).border(border_color).fill(fill_color).rounded();
}

Element welcome_row(const std::optional<std::string>& format_label, bool project_open) {
    // In a narrow panel the format gives way before the heading.
    return bubble({row({row({icon(Icon::Bot, rem(0.75)).color(Role::Primary), text(t("ai-chat-heading")).semibold()})
                            .gap(rem(0.375))
                            .rigid(),
                        spacer(), format_label ? outline_tag(*format_label).rigid(false) : Element()})
                       .gap(rem(0.375)),
                   paragraph(t("ai-chat-welcome")),
                   paragraph(t("ai-chat-no-project-hint")).muted().when(!project_open)},
                  Role::Border, Role::Background)
        .gap(rem(0.375));
}

Element user_row(const chat_entry::User& user) {
    return bubble({text(t("ai-chat-author-you")).semibold().color(Role::Primary), chat_paragraph(user.text)},
                  Color(Role::Primary, 0.35), Color(Role::Primary, 0.14));
}

// `running` is the time of the turn under way and matters only to a streaming answer; without it
// the status shows its wording with no duration. A finished answer shows its usage there instead,
// or nothing if there is no usage line.
Element answer_row(const chat_entry::Assistant& answer, int index, std::optional<std::chrono::nanoseconds> running) {
    Element status;
    if (answer.streaming) {
        const std::string streaming = t("ai-chat-streaming-status");
        status =
            row({spinner().color(Role::Primary),
                 text(running ? fmt::format("{} · {}", streaming, format_turn_duration(*running)) : streaming).muted()})
                .gap(rem(0.25));
    } else if (const std::optional<UsageLine> usage = answer_usage_line(answer)) {
        status = text(usage->text)
                     .muted()
                     .id(fmt::format("ai.message.{}.usage", index), fmt::format("chat-asst-usage-{}", index))
                     .label(usage->text)
                     .tooltip(usage->tooltip);
    }
    Element body;
    if (answer.streaming) {
        // Text still arriving is written as a plain paragraph, since a half-received answer can
        // end inside unclosed markup. It becomes markdown once streaming ends.
        body = chat_paragraph(answer.text);
    } else {
        // The text is cut before it is read as markdown, and the note about the cut stands outside
        // it, so markup left open by the cut cannot swallow the note.
        const ShownChatText shown = shown_chat_text(answer.text);
        body = column({markdown(shown.text, kTextXs).id({}, fmt::format("chat-asst-md-{}", index)),
                       cut_note(shown.hidden)})
                   .gap(rem(0.25));
    }
    // An answer with no text yet leaves the body out, so that just the line with the author and
    // the status shows.
    return bubble(
        {row({row({icon(Icon::Bot, rem(0.75)).color(Role::Primary), text(shown_text(answer.author)).semibold()})
                  .gap(rem(0.375)),
              spacer(), status})
             .gap(rem(0.375)),
         answer.text.empty() ? Element() : body},
        Role::Border, Role::Background);
}

// The state decides the mark and the border. Preparing and running look alike, and a tool that is
// done or was not run keeps the plain border.
Element tool_row(const chat_entry::Tool& tool) {
    const bool failed = tool.state == ToolRowState::Failed;
    Element mark;
    Color border_color = Role::Border;
    // There is no default case: a state added later leaves `mark` empty until it gets a case of
    // its own.
    switch (tool.state) {
    case ToolRowState::Preparing:
    case ToolRowState::Running:
        mark = spinner().color(Role::Primary);
        border_color = Color(Role::Primary, 0.35);
        break;
    case ToolRowState::Done: mark = icon(Icon::CircleCheck).color(Role::Success); break;
    case ToolRowState::Failed:
        mark = icon(Icon::CircleX).color(Role::Danger);
        border_color = Color(Role::Danger, 0.4);
        break;
    case ToolRowState::NotRun: mark = icon(Icon::Circle).muted(); break;
    }
    Element detail;
    if (tool.detail) {
        detail = chat_paragraph(*tool.detail);
        // The modifiers change `detail` in place, so the value of the conditional is not needed.
        failed ? detail.color(Role::Danger) : detail.muted();
    }
    return column({row({row({mark, text(shown_text(tool.label)).grow()}).gap(rem(0.375)).grow(),
                        text(shown_text(tool.tool_name)).muted()})
                       .gap(rem(0.375)),
                   detail})
        .gap(rem(0.25))
        .pad(rem(0.625), rem(0.375))
        .border(border_color)
        .fill(Color(Role::Secondary, 0.35))
        .rounded();
}

// An error colours text, border and fill together, so all three conditions have to stay in step.
Element notice_row(const chat_entry::Notice& notice) {
    Element body = chat_paragraph(notice.text);
    notice.is_error ? body.color(Role::Danger) : body.muted();
    return column({body})
        .pad(rem(0.625), rem(0.375))
        .border(notice.is_error ? Color(Role::Danger, 0.45) : Color(Role::Border))
        .fill(notice.is_error ? Color(Role::Danger, 0.1) : Color(Role::Secondary, 0.35))
        .rounded();
}

/// How a model is named wherever it is shown: "Ollama (Local) · road" rather than the provider and model id the
/// settings keep.
std::string shown_title(const ModelOption& option) {
    // Names that a provider listed, shown as any text from outside.
    return shown_text(option.title());
}

/// The picker's rows: one option per model, each under its provider's title.
std::vector<SelectOption> picker_options(const ModelPickerState& models) {
    // `label` and `group` hold the same shown forms that `search_keeps` joins into its lookup key.
    // If one side is written differently, the search finds none of the affected models.
    std::vector<SelectOption> options;
    for (const ModelGroup& group : models.groups()) {
        for (const ModelOption& option : group.rows)
            // The value stays as the provider listed it.
            options.push_back({.value = option.spec,
                               .title = shown_title(option),
                               .label = shown_text(option.model),
                               .group = shown_text(group.title)});
    }
    return options;
}

} // namespace

// The strip gets the panel's parent as its own, which makes it a sibling that can show while the
// panel is hidden. Its content comes from a callback into this panel, so it must not outlive the
// panel.
ChatPanelView::ChatPanelView(QWidget* parent, const ChatState& chat, const ModelPickerState& models, Handler on_event)
    : View(parent),
      chat_(chat),
      models_(models),
      on_event_(std::move(on_event)),
      strip_(new View(parent, [this] { return strip_content(); })) {
    strip_->hide();
    picker_ = new SearchSelect(
        this, {.identity = {"ai.model-select", t("tooltip-ai-model-select"), t("tooltip-ai-model-select")},
               .placeholder = t("ai-chat-model-placeholder"),
               .search_placeholder = t("ai-chat-model-search"),
               .min_list_width = 240,
               .max_list_height = 320,
               .matches = [this](const SelectOption& option,
                                 const std::string& query) { return search_keeps(option, query); },
               .on_confirm =
                   [this](const std::string& spec) {
                       // An empty spec names no model, so it is not reported as a pick.
                       if (!spec.empty())
                           report(chat_panel_event::PickModel{spec});
                   }});
    input_ =
        new TextArea(this, {.identity = {"ai.chat-input", t("tooltip-ai-chat-input"), t("tooltip-ai-chat-input")},
                            .placeholder = t("ai-chat-input-placeholder"),
                            .max_rows = 5,
                            .on_edit = [this](const std::string& text) { report(chat_panel_event::DraftEdited{text}); },
                            .on_enter =
                                [this] {
                                    // During a turn Enter sends nothing and the text stays in the
                                    // box. Unlike the send button, this does not ask whether a
                                    // model is selected; the handler gets the event either way.
                                    if (!chat_.turn_running())
                                        report(chat_panel_event::Send{input_->value()});
                                }});
    list_ = new VirtualList(
        this, {"ai.chat.list", {}, {}, "ai-chat-scroll"}, [this](int row) { return build_row(row); }, 60);
    // The chat may hold entries before the panel exists, so the list starts with the current count
    // rather than with zero.
    list_->reset(row_count());
    // While a turn runs, its time moves on in the usage bar and on the streaming answer.
    ticker_ = new QTimer(this);
    ticker_->setInterval(250);
    connect(ticker_, &QTimer::timeout, this, [this] {
        // The timer ends itself on the first tick after the turn, at most about one interval late;
        // `sync_list` starts it again for the next turn.
        if (!chat_.turn_running())
            return ticker_->stop();
        // An empty list has no last row, and `refresh_last_row` would ask for row -1.
        if (list_->count() > 0)
            refresh_last_row();
        refresh();
    });
    // Comes last because it uses the picker, the list and the strip, which all have to exist by
    // then.
    models_changed();
}

ChatPanelView::~ChatPanelView() {
    // As a child of the parent widget, the strip would not go with the panel by itself. Deleting
    // it also takes it off the parent's list of children, so the parent does not delete it a
    // second time.
    delete strip_;
}

void ChatPanelView::set_facts(ChatPanelFacts facts) {
    // The welcome row shows both facts, and list rows are only rebuilt on a refresh.
    const bool changed =
        facts.project_open != facts_.project_open || facts.source_format_label != facts_.source_format_label;
    // The comparison above has to come first, while the old facts are still there.
    facts_ = std::move(facts);
    if (changed)
        list_->refresh(row_count());
    // Runs even if the welcome row is unchanged, since the header, the body, the usage bar and the
    // input row read the facts too.
    refresh();
}

// True for an untouched chat with a model to ask. The first message adds an entry and so ends it.
// `row_count` and `build_row` both rely on this answer, which keeps the extra row in step between
// them.
bool ChatPanelView::show_quick_prompts() const {
    return chat_.entries().size() == 1 && std::holds_alternative<chat_entry::Welcome>(chat_.entries().front()) &&
           models_.has_models() && !chat_.turn_running();
}

int ChatPanelView::row_count() const {
    // A fresh chat with a model has one entry and the prompts, so 2 rows; with a question and an
    // answer added it has three entries and 3 rows.
    return static_cast<int>(chat_.entries().size()) + (show_quick_prompts() ? 1 : 0);
}

void ChatPanelView::chat_changed() {
    // Text streams in many small pieces: the list follows once per pass of the event loop, not once per piece.
    if (std::exchange(sync_pending_, true))
        return;
    // With `this` as the context, Qt drops the queued call if the panel is destroyed before the
    // event loop gets to it.
    QMetaObject::invokeMethod(
        this, [this] { sync_list(); }, Qt::QueuedConnection);
}

void ChatPanelView::sync_list() {
    // Cleared before the work, so that a change reported during the sync queues another one
    // instead of being lost.
    sync_pending_ = false;
    if (chat_.turn_running() && !ticker_->isActive())
        ticker_->start();
    const int rows = row_count();
    // A new count replaces all rows rather than adding to the end, because the row that was last
    // has another bottom padding from then on and the prompts may have gone. If the count stays,
    // the last row is refreshed: a first message that takes the place of the prompts leaves it at
    // 2. With a 250 ms interval, text that arrives 100 ms after the last build waits for the
    // ticker.
    if (list_->count() != rows) {
        list_->splice(0, list_->count(), rows);
        last_row_built_.start();
    } else if (rows > 0 &&
               !(streams_text() && last_row_built_.isValid() && last_row_built_.elapsed() < ticker_->interval())) {
        // Text streams in many pieces: laying the answer out again for each would cost its length every time, so
        // the ticker catches up with what came within its interval.
        refresh_last_row();
    }
    list_->scroll_to_end();
    refresh();
}

// Needs at least one entry, as `back` on an empty vector is undefined. `sync_list` asks only with
// rows above zero, and there are no rows without an entry. A last entry of another kind, such as a
// tool row, counts as not streaming and is rebuilt at once.
bool ChatPanelView::streams_text() const {
    const auto* answer = std::get_if<chat_entry::Assistant>(&chat_.entries().back());
    return chat_.turn_running() && answer && answer->streaming;
}

void ChatPanelView::refresh_last_row() {
    list_->refresh_row(list_->count() - 1);
    // Measured from the latest build, whether the timer or a sync asked for it, so the two do not
    // lay out the same text twice in quick succession.
    last_row_built_.start();
}

// The first option of a new query runs the search and fills `kept_`; the others just look
// themselves up, so 200 options cost one search. The stale flag is tested first on purpose: behind
// the `||` it would stay set whenever the query differs, and force another search for the next
// option.
bool ChatPanelView::search_keeps(const SelectOption& option, const std::string& query) {
    // The list asks once per option: the picker's state answers once per query.
    if (std::exchange(search_stale_, false) || query != searched_) {
        searched_ = query;
        kept_.clear();
        for (const ModelMatch& match : models_.matching(query)) {
            const ModelGroup& group = models_.groups()[match.group];
            for (const std::size_t row : match.rows)
                kept_.insert(shown_text(group.title) + '\n' + shown_text(group.rows[row].model));
        }
    }
    // The newline keeps the two parts apart: group "ab" with model "c" is not taken for group "a"
    // with model "bc".
    return kept_.contains(option.group + '\n' + option.label);
}

void ChatPanelView::models_changed() {
    // Set before the picker gets its options, since it may filter them while taking them, and the
    // kept rows belong to the old models.
    search_stale_ = true;
    picker_->set_options(picker_options(models_));
    // Follows the options, so that the selected model is already among them when the picker looks
    // for it.
    picker_->select(models_.selected_model());
    // The prompts depend on there being a model, so the number of rows can change although the
    // chat did not.
    if (list_->count() != row_count())
        list_->splice(0, list_->count(), row_count());
    refresh();
    // The strip is a view of its own, which the panel's `refresh` does not reach.
    strip_->refresh();
}

std::string ChatPanelView::draft() const {
    return input_->value();
}

void ChatPanelView::set_draft(std::string_view text) {
    input_->set_value(text);
}

// Rows below the entry count show the entry of the same index, and the row right after them shows
// the prompts when they are due. A row beyond both yields an empty column.
Element ChatPanelView::build_row(int row) const {
    const auto entries = static_cast<int>(chat_.entries().size());
    const int rows = row_count();
    Element content;
    if (row < entries) {
        // Read at build time, so a shown time stands still until its row is built again; the
        // ticker does that for the last row.
        const std::optional<std::chrono::nanoseconds> running =
            chat_.turn_running() ? std::optional(chat_.elapsed(ChatState::Clock::now())) : std::nullopt;
        content =
            std::visit(Overloaded{[&](const chat_entry::Welcome&) {
                                      return welcome_row(facts_.source_format_label, facts_.project_open);
                                  },
                                  [&](const chat_entry::User& user) { return user_row(user); },
                                  [&](const chat_entry::Assistant& answer) { return answer_row(answer, row, running); },
                                  [&](const chat_entry::Tool& tool) { return tool_row(tool); },
                                  [&](const chat_entry::Notice& notice) { return notice_row(notice); }},
                       chat_.entries()[static_cast<std::size_t>(row)]);
        // Indexed by the variant's `index()`, so the names have to follow the order of its
        // alternatives, and a new alternative needs a name at its place. A user message in row 3
        // gets "chat-user-3".
        static constexpr const char* kNames[] = {"chat-welcome", "chat-user", "chat-asst", "chat-tool", "chat-notice"};
        content.id(fmt::format("ai.chat.row.{}", row),
                   fmt::format("{}-{}", kNames[chat_.entries()[static_cast<std::size_t>(row)].index()], row));
    } else if (row == entries && show_quick_prompts()) {
        Elements prompts{text(t("ai-chat-quick-prompts-label")).xs().muted()};
        for (int i = 1; i <= kQuickPrompts; ++i) {
            // The click reports this very string, so what is sent equals what the button says in
            // the current language. The ids count from 0, so prompt 1 has the id
            // "ai.quick-prompt.0".
            std::string prompt = t(fmt::format("ai-chat-quick-prompt-{}", i));
            prompts.push_back(
                button(prompt, Variant::Outline, Size::Small)
                    .id(fmt::format("ai.quick-prompt.{}", i - 1), fmt::format("chat-quick-prompt-{}", i - 1))
                    .tooltip(t("tooltip-ai-quick-prompt"))
                    .on_click([this, prompt] { report(chat_panel_event::QuickPrompt{prompt}); }));
        }
        content = column(std::move(prompts)).gap(rem(0.375)).pad(0, rem(0.25), 0, 0);
    }
    // The padding depends on the position: the first row gets space above, and the last one 12
    // instead of 8 below. A row that becomes or ceases to be the last therefore has to be built
    // again.
    return column({content}).xs().pad(rem(0.75), row == 0 ? rem(0.75) : 0, rem(0.75), row + 1 == rows ? 12 : 8);
}

// Rebuilt on each refresh around the same picker widget, which is wrapped here and not created
// anew. While models load for an open project, a spinner takes the picker's place.
Element ChatPanelView::header() {
    const bool loading = facts_.project_open && models_.loading();
    Element middle = loading ? row({spinner(), text(t("ai-chat-models-loading")).muted()}).gap(rem(0.375)).grow()
                             : Element(picker_).grow().tooltip(t("tooltip-ai-model-select"));
    const bool no_models = facts_.project_open && !models_.loading() && !models_.has_models();
    // The picker is also locked while a turn runs, so the model cannot be changed there in
    // mid-turn. The spinner has nothing to disable.
    if (!loading)
        middle.disabled(!facts_.project_open || no_models || chat_.turn_running());
    // A chat with nothing but the welcome has nothing to clear, so the clear button is left out.
    const bool welcome_only =
        chat_.entries().size() == 1 && std::holds_alternative<chat_entry::Welcome>(chat_.entries().front());
    return row({icon(Icon::Bot).color(facts_.project_open ? Color(Role::Primary) : Color(Role::Muted)), middle,
                icon_button(Icon::KeyRound, t("tooltip-ai-open-keys"))
                    .id("ai.open-keys", "ai-open-keys-btn")
                    .on_click([this] { report(chat_panel_event::OpenKeys{}); }),
                icon_button(Icon::RefreshCw, t("tooltip-ai-refresh-models"))
                    .id("ai.refresh-models", "ai-refresh-models-btn")
                    .on_click([this] { report(chat_panel_event::RefreshModels{}); }),
                button(t("ai-chat-clear-btn"), Variant::Ghost, Size::ExtraSmall)
                    .id("ai.clear-chat", "clear-ai-chat-btn")
                    .tooltip(t("tooltip-ai-clear-chat"))
                    .on_click([this] { report(chat_panel_event::Clear{}); })
                    .when(facts_.project_open && !welcome_only),
                icon_button(Icon::X, t("tooltip-ai-close")).id("ai.close", "close-ai-chat-btn").on_click([this] {
                    report(chat_panel_event::Close{});
                })})
        .gap(rem(0.375))
        .pad(rem(0.5), 0)
        .height(36)
        .border(Role::Border, Bottom);
}

// The order of the cases matters. Without a project the models are not asked about, and the notice
// on missing keys waits until loading has ended, so that it does not flash up before the models
// are known. Whichever case applies, the area carries the name "ai-chat-scroll", which the list
// was given when it was made.
Element ChatPanelView::body() {
    if (!facts_.project_open)
        return column({icon(Icon::Bot, rem(1.5)), text(t("ai-chat-no-project-title")).semibold(),
                       paragraph(t("ai-chat-no-project-hint"))})
            .center()
            .gap(rem(0.5))
            .muted()
            .opacity(0.7)
            .grow()
            .id("ai.chat.no-project", "ai-chat-scroll");
    if (!models_.loading() && !models_.has_models()) {
        // Shown as text for the user to adapt; nothing here sets or reads these variables.
        static constexpr std::string_view kExports =
            "export ANTHROPIC_API_KEY=\"...\"\nexport OPENAI_API_KEY=\"...\"\n"
            "export GEMINI_API_KEY=\"...\"\nexport OPEN_ROUTER_API_KEY=\"...\"";
        return scrolling(
                   column(
                       {row({icon(Icon::KeyRound).color(Role::Primary), text(t("ai-chat-no-keys-title")).semibold()})
                            .gap(rem(0.375)),
                        paragraph(t("ai-chat-no-keys-intro")),
                        paragraph(kExports).mono().pad(rem(0.5)).border().rounded().fill(Color(Role::Secondary, 0.45)),
                        paragraph(t("ai-chat-no-keys-desktop")).muted(),
                        row({button(Icon::KeyRound, t("ai-chat-configure-keys-btn"))
                                 .id("ai.no-keys.configure", "no-keys-configure-btn")
                                 .tooltip(t("tooltip-ai-configure-keys"))
                                 .on_click([this] { report(chat_panel_event::OpenKeys{}); }),
                             button(Icon::RefreshCw, t("ai-chat-refresh-models-btn"))
                                 .id("ai.no-keys.refresh", "no-keys-refresh-btn")
                                 .tooltip(t("tooltip-ai-refresh-models"))
                                 .on_click([this] { report(chat_panel_event::RefreshModels{}); })})
                            .gap(rem(0.5))})
                       .gap(rem(0.5))
                       .pad(rem(0.75))
                       .border()
                       .rounded()
                       .xs())
            .grow()
            .pad(rem(0.75))
            .id("ai.chat.no-models", "ai-chat-scroll");
    }
    return Element(list_).grow();
}

Element ChatPanelView::usage_bar() const {
    const std::chrono::nanoseconds elapsed = chat_.elapsed(ChatState::Clock::now());
    // Adds the running turn to the finished ones without overflowing, which is undefined for
    // signed counts. The test subtracts instead of adding: with a maximum of 100, a total of 90
    // and 20 elapsed, 20 is more than 100 - 90, and the result stays at 100.
    const std::chrono::nanoseconds total = elapsed > std::chrono::nanoseconds::max() - chat_.total_turn_time()
                                               ? std::chrono::nanoseconds::max()
                                               : chat_.total_turn_time() + elapsed;
    const TokenCounts& usage = chat_.session_usage();
    // A chat that has spent neither time nor tokens shows no bar. After a turn, its time alone is
    // enough to keep the bar, even without any token counts.
    if (!facts_.project_open || !(chat_.turn_running() || usage.present() || total.count() > 0))
        return {};
    const std::string summary = session_usage_summary(usage);
    const std::string time = format_turn_duration(total);
    // With no summary text, the time serves as the label, so that the bar is not left without one.
    return row({text(summary), spacer(), text(time).when(total.count() > 0)})
        .pad(rem(0.75), rem(0.25))
        .border(Role::Border, Top)
        .fill(Color(Role::Secondary, 0.25))
        .xs()
        .muted()
        .id("ai.token-usage", "ai-token-usage-bar")
        .label(summary.empty() ? time : summary)
        .tooltip(format_usage_tooltip(usage, total, UsageScope::Session));
}

// Send and stop share one place. Stop takes it during a turn and is not held back by missing
// models, whereas send also needs a selected model. The box itself stays usable during a turn, so
// the next message can be written meanwhile.
Element ChatPanelView::input_row() {
    const bool no_models = facts_.project_open && !models_.loading() && !models_.has_models();
    const bool blocked = !facts_.project_open || no_models;
    const bool stoppable = facts_.project_open && chat_.turn_running();
    Element action = stoppable ? icon_button(Icon::Square, t("tooltip-ai-chat-stop"), Variant::Danger, Size::Default)
                                     .id("ai.chat-stop", "chat-stop-btn")
                                     .on_click([this] { report(chat_panel_event::Stop{}); })
                               : icon_button(Icon::ArrowUp, t("tooltip-ai-chat-send"), Variant::Primary, Size::Default)
                                     .id("ai.chat-send", "chat-send-btn")
                                     .disabled(blocked || !models_.selected_model())
                                     .on_click([this] { report(chat_panel_event::Send{input_->value()}); });
    return row({Element(input_).grow().disabled(blocked).tooltip(t("tooltip-ai-chat-input")), action.rounded(18)})
        .gap(rem(0.5))
        .pad(rem(0.625))
        .border(Role::Border, Top)
        .opacity(facts_.project_open ? 1 : 0.55);
}

// Widening the window forgets `opened_`, so the next narrowing does not start from an old opening.
// The strip is refreshed in both directions.
void ChatPanelView::set_narrow(bool narrow) {
    narrow_ = narrow;
    if (!narrow)
        opened_ = false;
    strip_->refresh();
}

// Has two forms. Without models it stands for the notice on missing keys, or for the loading that
// comes before it; refreshing is disabled while loading, so that no second request is made from
// here.
Element ChatPanelView::strip_content() const {
    const bool loading = models_.loading();
    // May be null although there are models. The name is then an empty text that still grows and
    // keeps the button at the far end.
    const ModelOption* const model = models_.selected_option();
    // With a model, the window was too narrow for the panel: the strip names the model as the picker does and opens
    // the panel.
    Elements items =
        models_.has_models()
            ? Elements{icon(Icon::Bot).color(Role::Primary), text(t("menu-view-ai-assistant")).semibold().rigid(),
                       text(model ? shown_title(*model) : std::string()).muted().grow(),
                       button(t("ai-chat-open-btn"), Variant::Outline, Size::ExtraSmall)
                           .id("ai.strip.open", "open-ai-strip-btn")
                           .tooltip(t("tooltip-ai-open-narrow"))
                           .on_click([this] { report(chat_panel_event::Open{}); })}
            : Elements{loading ? spinner() : icon(Icon::KeyRound).color(Role::Primary),
                       text(t(loading ? "ai-chat-models-loading" : "ai-chat-no-keys-title")).semibold().rigid(),
                       text(t("ai-chat-no-keys-strip"))
                           .muted()
                           .grow()
                           .tooltip(t("ai-chat-no-keys-intro") + '\n' + t("ai-chat-no-keys-desktop"))
                           .when(!loading),
                       spacer().when(loading),
                       button(Icon::KeyRound, t("ai-chat-configure-keys-btn"), Variant::Outline, Size::ExtraSmall)
                           .id("ai.no-keys.configure", "no-keys-configure-btn")
                           .tooltip(t("tooltip-ai-configure-keys"))
                           .on_click([this] { report(chat_panel_event::OpenKeys{}); }),
                       icon_button(Icon::RefreshCw, t("tooltip-ai-refresh-models"))
                           .id("ai.no-keys.refresh", "no-keys-refresh-btn")
                           .disabled(loading)
                           .on_click([this] { report(chat_panel_event::RefreshModels{}); })};
    // Added after the choice, so that both forms of the strip can be closed.
    items.push_back(
        icon_button(Icon::X, t("tooltip-ai-close")).id("ai.strip.close", "close-ai-strip-btn").on_click([this] {
            report(chat_panel_event::Close{});
        }));
    return row(std::move(items))
        .gap(rem(0.5))
        .pad(rem(0.75), 0)
        .height(32)
        .xs()
        .border(Role::Border, Top)
        .fill(Role::Sidebar)
        .id("ai.strip", "ai-chat-strip");
}

Element ChatPanelView::build() {
    return column({header(), body(), usage_bar(), input_row()}).grow();
}

// A panel 500 wide allows a list of 464. One of 260 would give 224, which is raised to 240, the
// minimum the picker was made with.
void ChatPanelView::resizeEvent(QResizeEvent* event) {
    // The model names are long: the list may be wider than its select, though never wider than the panel.
    picker_->set_min_list_width(std::max(width() - 36, 240));
    View::resizeEvent(event);
}

// Escape in the input moves the focus to the panel and keeps the draft. Returning true marks the
// key as used; a second Escape finds the input without focus and returns false, which leaves the
// key to others.
bool ChatPanelView::key_pressed(Key key) {
    if (key != Key::Escape || !holds_focus(input_))
        return false;
    setFocus();
    return true;
}

} // namespace tarvelin
