#include "core/emitters/json_file.h"

#include "base/json_string.h"

namespace tarvelin {

void append_json_file_member(std::string& out, std::string_view name, std::string_view value) {
    out += ",\n  ";
    append_json_string(out, name);
    out += ": ";
    append_json_string(out, value);
}

std::string json_file_header(const TargetOutput& output) {
    std::string member;
    append_json_file_member(member, kJsonFileHeaderName, output.header());
    return member;
}

std::string json_file_text(std::string_view first, std::span<const std::string> rest) {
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
