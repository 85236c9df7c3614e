/*
 * Turns JSON text into Boost.JSON values and back, and looks up members without throwing on a
 * value of the wrong shape. Parsing gives either a value or an error with its line and column.
 * Text from outside is read twice: the parser first proves it well formed, then a walk over the
 * raw text finds keys repeated within one object, which the parsed value no longer shows. Printing
 * appends everything to one string held by a printer used once.
 */
#include "base/json.h"

#include "base/json_string.h"
#include "base/utf8.h"

#include <boost/json/parser.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace tarvelin {
namespace {

/// "line {} column {}" of the character that follows `read`.
std::string place_after(std::string_view read) {
    const std::size_t line = std::ranges::count(read, '\n') + 1;
    // Without a newline, rfind gives npos, which the added 1 wraps to 0, so the whole text counts.
    // Columns count characters, not bytes.
    const std::size_t column = char_count(read.substr(read.rfind('\n') + 1)) + 1;
    return fmt::format("line {} column {}", line, column);
}

/// The shortest text that reads back as the same number, and as a fraction rather than an integer.
std::string format_double(double number) {
    // JSON has no spelling for infinity or NaN.
    if (!std::isfinite(number))
        return "null";
    const std::string text = fmt::format("{}", number);
    // 3.0 formats as "3" and becomes "3.0"; 1e+20 already has an "e" and stays as it is.
    return text.find_first_of(".e") == std::string::npos ? text + ".0" : text;
}

class JsonPrinter {
public:
    explicit JsonPrinter(bool pretty) : pretty_(pretty) {}

    // Called on a temporary only, as it moves the text out and leaves the printer spent.
    std::string print(const Json& value) && {
        write(value);
        return std::move(out_);
    }

private:
    void write(const Json& value) {
        using boost::json::kind;
        switch (value.kind()) {
        case kind::null: out_ += "null"; break;
        case kind::bool_: out_ += value.get_bool() ? "true" : "false"; break;
        case kind::int64: out_ += std::to_string(value.get_int64()); break;
        case kind::uint64: out_ += std::to_string(value.get_uint64()); break;
        case kind::double_: out_ += format_double(value.get_double()); break;
        case kind::string: append_json_string(out_, value.get_string()); break;
        case kind::array: write_items('[', value.get_array(), ']'); break;
        case kind::object: write_items('{', value.get_object(), '}'); break;
        }
    }

    void write(const boost::json::key_value_pair& member) {
        append_json_string(out_, member.key());
        out_ += pretty_ ? ": " : ":";
        write(member.value());
    }

    template <class Items>
    void write_items(char open, const Items& items, char close) {
        out_ += open;
        ++depth_;
        for (const auto& item : items) {
            // Iterators of both containers are plain pointers, so an item's address tells whether
            // it is the first.
            if (&item != items.begin())
                out_ += ',';
            start_line();
            write(item);
        }
        --depth_;
        // An empty container stays `[]` or `{}` on one line, even when pretty.
        if (!items.empty())
            start_line();
        out_ += close;
    }

    void start_line() {
        if (pretty_)
            out_.append(1, '\n').append(2 * depth_, ' ');
    }

    bool pretty_;
    std::size_t depth_ = 0;
    std::string out_;
};

} // namespace

Result<Json> parse_json(std::string_view text) {
    boost::json::parse_options options;
    // Deeper nesting fails as a parse error, which also bounds the printer's recursion over parsed
    // values.
    options.max_depth = 128;
    boost::json::parser parser({}, options);
    boost::json::error_code error;
    const std::string_view read = text.substr(0, parser.write(text, error));
    if (!error)
        return parser.release();

    return fail(TarvelinError::json(fmt::format("{} at {}", error.message(), place_after(read))));
}

// Needs text that `parse_json` accepts: levels are popped and strings scanned to their closing
// quote without checks. A key present three times in one object gives two entries, in text order.
std::vector<RepeatedJsonKey> repeated_json_keys(std::string_view text) {
    std::vector<RepeatedJsonKey> repeated;
    // The place is counted on from the last key named, so that a file of many repeated keys is still read once.
    std::size_t line = 1;
    std::size_t column = 1;
    std::size_t counted = 0;
    // `end` must never go back. In `{"a":1,"a":2}` the second key starts at offset 7, so the
    // column becomes 8.
    const auto advance_to = [&](std::size_t end) {
        const std::string_view passed = text.substr(counted, end - counted);
        if (const std::size_t last = passed.rfind('\n'); last != std::string_view::npos) {
            line += static_cast<std::size_t>(std::ranges::count(passed, '\n'));
            column = char_count(passed.substr(last + 1)) + 1;
        } else {
            column += char_count(passed);
        }
        counted = end;
    };
    // An open bracket. Arrays take a level too, so that their commas announce no key.
    struct Level {
        bool object = false;
        bool expects_key = false;
        std::set<std::string> keys;
    };
    std::vector<Level> levels;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{' || c == '[') {
            levels.push_back({c == '{', c == '{', {}});
        } else if (c == '}' || c == ']') {
            levels.pop_back();
        } else if (c == ',' && levels.back().object) {
            levels.back().expects_key = true;
        } else if (c == '"') {
            const std::size_t start = i;
            // A backslash skips the character after it, so an escaped quote does not end the
            // string.
            for (++i; text[i] != '"'; ++i)
                i += text[i] == '\\' ? 1 : 0;
            if (levels.empty() || !levels.back().expects_key)
                continue;
            // The member's value may be a string too; only this object's next comma makes a string
            // a key again.
            levels.back().expects_key = false;
            // Decoded, so that an escaped spelling of a key is the same key.
            const std::string_view raw = text.substr(start, i + 1 - start);
            const std::string key = raw.find('\\') == std::string_view::npos
                                        ? std::string(raw.substr(1, raw.size() - 2))
                                        : std::string(parse_json(raw)->get_string());
            if (!levels.back().keys.insert(key).second) {
                advance_to(start);
                repeated.push_back({key, line, column});
            }
        }
    }
    return repeated;
}

Result<Json> parse_outside_json(std::string_view text) {
    TRY_ASSIGN(Json value, parse_json(text));
    // Runs only after the parse has succeeded, as the scan relies on well-formed text.
    const std::vector<RepeatedJsonKey> repeated = repeated_json_keys(text);
    if (!repeated.empty())
        return fail(TarvelinError::json(fmt::format("duplicate field `{}` at line {} column {}", repeated[0].key,
                                                    repeated[0].line, repeated[0].column)));
    return value;
}

std::string to_compact_json(const Json& value) {
    return JsonPrinter(false).print(value);
}

std::string to_pretty_json(const Json& value) {
    return JsonPrinter(true).print(value);
}

const Json* json_member(const Json& value, std::string_view key) {
    return value.is_object() ? value.get_object().if_contains(key) : nullptr;
}

// The view points into `value` and lasts only as long as that string does.
std::optional<std::string_view> json_string(const Json& value, std::string_view key) {
    const Json* member = json_member(value, key);
    if (!member || !member->is_string())
        return std::nullopt;
    return std::string_view(member->get_string());
}

} // namespace tarvelin
