#include "base/json_string.h"

#include <fmt/format.h>

namespace tarvelin {

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    // Text between escapes is appended a run at a time: most strings have no character to escape.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20)
            continue;
        out.append(text.substr(plain, i - plain));
        plain = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += fmt::format("\\u{:04x}", static_cast<int>(c));
        }
    }
    out.append(text.substr(plain));
    out += '"';
}

} // namespace tarvelin
