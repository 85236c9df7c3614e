#pragma once

#include "base/result.h"
#include "core/parser/entry_extent.h"

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// Messages are removed from the text, never through the model, so every other line stays byte for byte.

namespace tarvelin {

struct MessageRemoval {
    std::string text;
    /// How many definitions were removed.
    std::size_t removed = 0;
};

/// Removes every definition of `key` with its attached comment. In Fluent, "message.attribute" removes that
/// attribute, or the whole message if it has nothing else; terms are never removed.
MessageRemoval delete_message_from_source(std::string_view text, std::string_view key, SourceFormat format);

/// Removes `key` from each file that exists and returns the number of definitions removed. Stops at the first file
/// that cannot be read or written; earlier files stay rewritten. The files are read and written by `read` and
/// `write`, as the project's own folders allow.
using FileReader = std::function<Result<std::string>(const Path& file)>;
using FileWriter = std::function<Result<>(const Path& file, std::string_view text)>;
Result<std::size_t> delete_message_from_project_files(std::span<const std::filesystem::path> files,
                                                      std::string_view key, SourceFormat format, const FileReader& read,
                                                      const FileWriter& write);

/// The text without the lines of `ranges`, which are in file order. A blank line after a range goes too if it would
/// otherwise stand at the top or after another blank line.
std::string apply_line_removals(std::string_view text, std::span<const LineRange> ranges);

} // namespace tarvelin
