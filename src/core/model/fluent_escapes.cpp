#include "core/model/fluent_escapes.h"

#include "base/utf8.h"

#include <charconv>
#include <cstdint>

namespace tarvelin {
namespace {

/// Appends the value of the escape that starts `rest` and returns its length, or 0 when there is none.
std::size_t decode_escape(std::string_view rest, std::string& out) {
    if (rest.starts_with("\\\\") || rest.starts_with("\\\"")) {
        out += rest[1];
        return 2;
    }
    const std::size_t length = rest.starts_with("\\u") ? 6 : rest.starts_with("\\U") ? 8 : 0;
    if (length == 0 || rest.size() < length)
        return 0;
    std::uint32_t value = 0;
    const char* end = rest.data() + length;
    if (std::from_chars(rest.data() + 2, end, value, 16).ptr != end)
        return 0;
    append_utf8(out, value);
    return length;
}

} // namespace

std::string decode_fluent_escapes(std::string_view literal) {
    std::string value;
    while (!literal.empty()) {
        if (const std::size_t length = decode_escape(literal, value)) {
            literal.remove_prefix(length);
        } else {
            value += literal.front();
            literal.remove_prefix(1);
        }
    }
    return value;
}

} // namespace tarvelin
