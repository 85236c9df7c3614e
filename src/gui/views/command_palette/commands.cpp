/*
 * Holds the fixed table of palette commands and answers what the palette asks about them: their
 * titles, shortcuts, availability and which ones match a query. The table's order is the order
 * shown, since filtering only leaves commands out. Filtering returns pointers into the table,
 * which is built on first use and lives until the program ends, so callers may keep them. A
 * command's id also leads to its translated title, and its action leads to its key binding.
 */
#include "gui/views/command_palette/commands.h"

#include "base/text.h"
#include "base/unicode.h"
#include "gui/i18n/i18n.h"

#include <algorithm>

namespace tarvelin {

// The id is half of the message key: "new-window" looks up "command-new-window". Renaming an id
// needs the same change in the translations.
std::string CommandSpec::title() const {
    return t("command-" + std::string(id));
}

// Takes the first binding of the action if it has several, and is empty if it has none, which the
// palette uses to leave out the key badge.
std::string_view CommandSpec::shortcut() const {
    const auto bound = std::ranges::find(kKeyBindings, action, &KeyBinding::action);
    return bound == std::end(kKeyBindings) ? std::string_view() : bound->keystroke;
}

// The AI rule goes by group, the others by action. Toggling the AI panel belongs to the View
// group, so it stays allowed when the AI is not usable.
bool CommandAvailability::allows(const CommandSpec& command) const {
    if (command.group == CommandGroup::AiAssistant)
        return ai_usable;
    if (command.action == AppAction::EnforceProtectedTerms)
        return can_enforce_protected;
    if (command.action == AppAction::SyncMissingKeys)
        return can_sync_keys;
    return true;
}

// Commands of one group must stay next to each other, because the palette adds a header whenever
// the group changes. Keywords must be written in lower case: the filter lowers the query and the
// title but not them.
std::span<const CommandSpec> palette_commands() {
    using enum AppAction;
    using enum CommandGroup;
    // clang-format off
    static const CommandSpec commands[] = {
        {"add-language", AddLanguage, Translate, "languages",
         {"locale", "language", "i18n", "bcp47", "translate"}},
        {"new-glossary", NewGlossary, Translate, "book-open",
         {"glossary", "termbase", "protected", "terminology", "forbidden", "create", "new"}},
        {"import-glossary", ImportGlossary, Translate, "folder-open",
         {"glossary", "termbase", "import", "tbx", "csv", "tsv", "json"}},
        {"enforce-protected-terms", EnforceProtectedTerms, Translate, "lock",
         {"protected", "terms", "glossary", "enforce", "revert", "dnt", "do not translate", "lock"}},
        {"sync-missing-keys", SyncMissingKeys, Translate, "refresh-cw",
         {"sync", "missing", "keys", "extra", "delete", "locale", "target", "source"}},
        {"add-translation", AddTranslation, AiAssistant, "bot",
         {"translate", "translation", "ai", "assistant", "missing", "keys", "message", "terminology", "protected", "build"}},
        {"new-window", NewWindow, Windows, "plus",
         {"window", "new", "open", "frame"}},
        {"switch-window", SwitchWindow, Windows, "arrow-right",
         {"window", "switch", "next", "focus", "cycle"}},
        {"new-project", NewProject, Projects, "plus",
         {"create", "init", "project"}},
        {"open-project", OpenProject, Projects, "folder",
         {"folder", "workspace", "open", "toml"}},
        {"import-localizations", ImportProject, Projects, "folder-open",
         {"import", "migrate", "convert", "android", "apple", "xliff", "po", "arb", "json", "yaml"}},
        {"show-project", ShowProject, Projects, "folder-open",
         {"summary", "overview", "project", "dashboard"}},
        {"build-project", BuildProject, Projects, "refresh-cw",
         {"compile", "generate", "targets", "build"}},
        {"new-source-file", NewSourceFile, Projects, "file-code",
         {"file", "ftl", "mf2", "source", "create"}},
        {"add-target", AddTarget, Projects, "target",
         {"output", "format", "export", "build", "target"}},
        {"toggle-diagnostics", ToggleDiagnosticsPanel, View, "circle-alert",
         {"warnings", "errors", "problems", "diagnostics", "view"}},
        {"toggle-ai-assistant", ToggleAiChatPanel, View, "bot",
         {"ai", "chat", "assistant", "translate", "view"}},
        {"next-project", NextProjectTab, View, "chevron-right",
         {"tab", "switch", "next", "project", "view"}},
        {"prev-project", PrevProjectTab, View, "chevron-right",
         {"tab", "switch", "previous", "project", "view"}},
        {"open-settings", OpenSettings, Other, "settings-2",
         {"preferences", "theme", "keys", "settings"}},
    };
    // clang-format on
    return commands;
}

std::string_view group_title_id(CommandGroup group) {
    // Indexed by the enum's value, so the entries must follow the order in which `CommandGroup`
    // declares its groups, not the order of the table above. A new group needs an entry here, or
    // the index runs past the end. The empty id marks the group shown without a title.
    constexpr std::string_view kIds[] = {"command-group-translate", "command-group-ai-assistant",
                                         "command-group-projects",  "command-group-view",
                                         "command-group-windows",   ""};
    return kIds[static_cast<std::size_t>(group)];
}

// Each word of the query must occur somewhere in the title or keywords, in any order and also as
// part of a word: "toml fold" finds "open-project" through "toml" and "folder". A blank query has
// no words, so the test holds for every command and the whole table is returned.
std::vector<const CommandSpec*> filter_commands(std::string_view query) {
    // Kept in a variable because `words` holds views into it, which would dangle if the lowered
    // text were a temporary.
    const std::string lowered = to_lower(query);
    const std::vector<std::string_view> words = split_whitespace(lowered);
    std::vector<const CommandSpec*> found;
    for (const CommandSpec& command : palette_commands()) {
        // A word holds no space, so it cannot match across two fields.
        const std::string fields = to_lower(command.title()) + " " + join(command.keywords, " ");
        const auto occurs = [&](std::string_view word) { return contains(fields, word); };
        if (std::ranges::all_of(words, occurs))
            found.push_back(&command);
    }
    return found;
}

} // namespace tarvelin
