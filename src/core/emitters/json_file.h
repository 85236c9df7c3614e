#pragma once

#include "base/json.h"
#include "core/emitters/target_output.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tarvelin {

/// The name of a JSON file's first member, which holds the generated-file header.
inline constexpr std::string_view kJsonFileHeaderName = "$comment";

/// The object of a JSON file so far: the generated-file header as its first member, "$comment".
inline JsonObject start_json_file(const TargetOutput& output) {
    return {{kJsonFileHeaderName, output.header()}};
}

/// The text of a JSON file.
inline std::string json_file_text(JsonObject root) {
    return to_pretty_json(Json(std::move(root))) + '\n';
}

/// Appends a string member of a JSON file's object as `json_file_text` prints it, with the comma that parts it from
/// the member before: `,\n  "name": "value"`. Printed so, each entry's members are printed apart from the others'.
void append_json_file_member(std::string& out, std::string_view name, std::string_view value);

/// The header's member, as `append_json_file_member` prints it.
std::string json_file_header(const TargetOutput& output);

/// Adds the locale's JSON file of `json_file_text(first, members)`, where `members` is a printing that the locale
/// holds, printed where it goes.
template <class Members>
void add_json_file(LocaleOutput& locale, std::filesystem::path path, std::string_view first, const Members& members) {
    // The object's brace takes the place of the first member's comma.
    locale.add_file(std::move(path), "{" + std::string(first.substr(1)), members, "\n}\n");
}

/// The text of a JSON file whose object holds the members of `first` and then of each of `rest`, all printed by
/// `append_json_file_member`: `json_file_text` of that object, where no name repeats.
template <class Members>
std::string json_file_text(std::string_view first, const Members& rest) {
    std::size_t size = first.size() + 3;
    for (const std::string& members : rest)
        size += members.size();
    std::string text;
    text.reserve(size);
    // The object's brace takes the place of the first member's comma.
    text.append(1, '{').append(first.substr(1));
    for (const std::string& members : rest)
        text += members;
    text += "\n}\n";
    return text;
}

} // namespace tarvelin
