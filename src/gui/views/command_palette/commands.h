#pragma once

#include "gui/model/app_action.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

enum class CommandGroup { Translate, AiAssistant, Projects, View, Windows, Other };

/// One entry of the command palette.
struct CommandSpec {
    std::string_view id;
    AppAction action;
    CommandGroup group;
    std::string_view icon;
    /// Further words that find the command, in lower case.
    std::vector<std::string_view> keywords;

    std::string title() const;
    /// The keys that run it wherever the focus is, as `kKeyBindings` binds them; none if it has none.
    std::string_view shortcut() const;
};

/// The facts about a window's projects that decide which commands can be confirmed.
struct CommandAvailability {
    bool ai_usable = false;
    bool can_enforce_protected = false;
    bool can_sync_keys = false;

    bool allows(const CommandSpec& command) const;
};

/// Every command, in display order.
std::span<const CommandSpec> palette_commands();

/// The catalogue id of a group's header; empty for the group that only a line introduces.
std::string_view group_title_id(CommandGroup group);

/// The commands whose title or keywords contain every word of the query, in display order.
std::vector<const CommandSpec*> filter_commands(std::string_view query);

} // namespace tarvelin
