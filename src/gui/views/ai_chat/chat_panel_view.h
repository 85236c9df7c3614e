#pragma once

#include "gui/kit/view.h"

#include "gui/views/ai_chat/chat_state.h"
#include "gui/views/ai_chat/model_picker.h"
#include <QElapsedTimer>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <variant>

class QTimer;

namespace tarvelin {
namespace kit {
class SearchSelect;
struct SelectOption;
class TextArea;
class VirtualList;
} // namespace kit

namespace chat_panel_event {

/// The user sends the input's text. The window empties the input once the turn has started.
struct Send {
    std::string text;
};
struct QuickPrompt {
    std::string text;
};
struct DraftEdited {
    std::string text;
};
struct PickModel {
    std::string spec;
};
struct Stop {};
struct Clear {};
struct Close {};
struct OpenKeys {};
struct RefreshModels {};
/// The user opens the panel from the strip that stands in for it on a narrow window.
struct Open {};

} // namespace chat_panel_event

using ChatPanelEvent =
    std::variant<chat_panel_event::Send, chat_panel_event::QuickPrompt, chat_panel_event::DraftEdited,
                 chat_panel_event::PickModel, chat_panel_event::Stop, chat_panel_event::Clear, chat_panel_event::Close,
                 chat_panel_event::OpenKeys, chat_panel_event::RefreshModels, chat_panel_event::Open>;

/// What the panel needs to know of the window's project.
struct ChatPanelFacts {
    bool project_open = false;
    /// "Project Fluent (.ftl)", when the active project's configuration is loaded.
    std::optional<std::string> source_format_label;
};

/// The AI assistant pane: model picker, chat rows, usage and input. It shows the window's chat and picker, which the
/// window changes and then announces, and reports every action as an event.
class ChatPanelView : public kit::View {
public:
    using Handler = std::function<void(ChatPanelEvent)>;

    ChatPanelView(QWidget* parent, const ChatState& chat, const ModelPickerState& models, Handler on_event);
    ~ChatPanelView() override;

    void set_facts(ChatPanelFacts facts);
    /// The chat's rows changed: the list follows and scrolls to its end, in the next pass of the event loop.
    void chat_changed();
    /// A catalogue was applied or a model picked.
    void models_changed();

    std::string draft() const;
    void set_draft(std::string_view text);

    /// Whether there is no model to talk to, so that the panel would only say how to get one, or the window is too
    /// narrow for it beside the editor and the user has not opened it there: the window then shows the strip in its
    /// place, which says so on one line.
    bool collapsed() const { return !models_.has_models() || (narrow_ && !opened_); }
    /// Whether the window is too narrow for the panel beside the editor. A wide window forgets that the user opened
    /// the panel on a narrow one.
    void set_narrow(bool narrow);
    /// Lets the panel stand beside the editor of a narrow window too, as the user asked for it.
    void open() { opened_ = true; }
    kit::View* collapsed_strip() const { return strip_; }

private:
    kit::Element build() override;
    bool key_pressed(kit::Key key) override;
    void resizeEvent(QResizeEvent* event) override;

    void sync_list();
    /// Whether the last row is an answer that is still streaming.
    bool streams_text() const;
    void refresh_last_row();
    /// Whether the picker's search for `query` shows the option.
    bool search_keeps(const kit::SelectOption& option, const std::string& query);
    bool show_quick_prompts() const;
    int row_count() const;
    kit::Element build_row(int row) const;
    kit::Element header();
    kit::Element body();
    kit::Element usage_bar() const;
    kit::Element input_row();
    kit::Element strip_content() const;
    void report(ChatPanelEvent event) const { on_event_(std::move(event)); }

    const ChatState& chat_;
    const ModelPickerState& models_;
    Handler on_event_;
    ChatPanelFacts facts_;
    kit::SearchSelect* picker_;
    kit::TextArea* input_;
    kit::VirtualList* list_;
    /// Beside the panel, in its parent, and hidden until the window shows it.
    QPointer<kit::View> strip_;
    QTimer* ticker_;
    /// Since the last row was last built.
    QElapsedTimer last_row_built_;
    bool sync_pending_ = false;
    bool narrow_ = false;
    bool opened_ = false;
    /// The rows that the last search kept, as "group title\nmodel", and its query.
    std::unordered_set<std::string> kept_;
    std::string searched_;
    bool search_stale_ = true;
};

} // namespace tarvelin
