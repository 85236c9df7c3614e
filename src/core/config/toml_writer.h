#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// A TOML string in the first form that holds the text without escapes: basic, literal, multi-line basic,
/// multi-line literal. Escapes are the last resort.
std::string toml_string(std::string_view text);

/// A TOML basic string, whatever the text: quotes, backslashes and control characters are escaped.
std::string toml_basic_string(std::string_view text);

/// A TOML key: bare where it can be, else quoted on one line.
std::string toml_key(std::string_view key);

/// Writes a TOML document top to bottom, with a blank line before each table.
class TomlWriter {
public:
    /// Starts `[key]`.
    void table(std::string_view key);
    /// Starts a further `[[key]]`.
    void array_table(std::string_view key);
    /// Starts `[parent.key]`, a table of the last `[[parent]]` when that is an array of tables.
    void table_in(std::string_view parent, std::string_view key);
    /// Starts `[parent.key.name]`, the same way.
    void table_in(std::string_view parent, std::string_view key, std::string_view name);

    void string(std::string_view key, std::string_view value);
    void integer(std::string_view key, std::int64_t value);
    void boolean(std::string_view key, bool value);
    /// Two or more items get a line each.
    void strings(std::string_view key, const std::vector<std::string>& items);

    std::string finish() && { return std::move(text_); }

private:
    void header(const std::string& bracketed);
    void line(std::string_view key, std::string_view value);

    std::string text_;
};

} // namespace tarvelin
