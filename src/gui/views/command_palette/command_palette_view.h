#pragma once

#include "gui/kit/overlay.h"
#include "gui/views/command_palette/commands.h"

#include <functional>
#include <optional>

namespace tarvelin {

namespace kit {
class PickList;
class TextInput;
} // namespace kit

/// The filterable list of commands. It carries none of them out, and leaves closing to its owner.
class CommandPaletteView : public kit::Modal {
public:
    /// Receives the confirmed command's action, or none when the user dismissed the palette.
    using Handler = std::function<void(std::optional<AppAction>)>;

    CommandPaletteView(QWidget* owner, Handler on_event);

    /// Shows every command under an empty filter.
    void open(CommandAvailability availability);

private:
    kit::Element content() override;
    bool key_pressed(kit::Key key) override;
    void cancel() override { on_event_(std::nullopt); }

    void list_commands(std::string_view query);
    void confirm(const CommandSpec& command);

    Handler on_event_;
    CommandAvailability availability_;
    kit::TextInput* filter_input_;
    kit::PickList* list_;
};

} // namespace tarvelin
