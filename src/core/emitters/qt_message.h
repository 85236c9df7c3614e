#pragma once

#include "core/emitters/target_output.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// One message of a Qt Linguist file, with Qt's placeholders: "%n" for the count, "%1" and so on for the rest.
struct PreparedMessage {
    std::string_view id;
    std::string source{};
    std::optional<std::string> extracomment{};
    /// One text, or one per numerus slot of the language; all empty when unfinished.
    std::vector<std::string> translation{};
    bool is_numerus = false;
    bool is_finished = false;
};

/// Only the translation's losses are reported: those of the source are in the source locale's own file.
PreparedMessage prepare_message(const FlattenedEntry& source, const FlattenedEntry* translation,
                                const LocaleOutput::Run& run);

} // namespace tarvelin
