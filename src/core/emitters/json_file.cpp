/*
 * Prints string members of a JSON object as separate pieces of text, each led by its comma, with
 * name and value both escaped as JSON strings.
 */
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

} // namespace tarvelin
