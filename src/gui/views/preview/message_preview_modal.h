#pragma once

#include "gui/kit/overlay.h"
#include "gui/views/preview/preview_state.h"

namespace tarvelin {

namespace kit {
class TextInput;
class VirtualList;
} // namespace kit

/// One message in every language of its project, with values to try for its variables. It asks to be closed and
/// leaves hiding itself to its owner.
class MessagePreviewModal : public kit::Modal {
    Q_OBJECT

public:
    explicit MessagePreviewModal(QWidget* owner);

    /// Shows another message, or the same one afresh: defaults, variables collapsed, the list at its top.
    void open(MessagePreviewSnapshot snapshot);

    const PreviewState& state() const { return state_; }

signals:
    /// The close button, Escape or a press beside the panel.
    void close_requested();

private:
    kit::Element content() override;
    void cancel() override { emit close_requested(); }

    kit::Element variables_section();
    kit::Element language_card(int row);
    void values_changed();

    PreviewState state_;
    std::vector<kit::TextInput*> inputs_;
    kit::VirtualList* list_;
};

} // namespace tarvelin
