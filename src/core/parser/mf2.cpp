/*
 * Turns the text of a `.mf2` file into messages, comments and diagnostics. The container reader
 * hands out raw entries one by one; each body is tried as plain text with variables, then as a
 * plain selection, and goes through the full parser when neither fits. A message is added once its
 * body is known to give one, while problems collect in `parsed_` along the way. After the last
 * entry the container's leftovers are added and the result is moved out, so a reader serves one
 * file.
 */
#include "core/parser/mf2.h"

#include "core/parser/mf2_container.h"
#include "core/parser/mf2_lowering.h"
#include "syntax/mf2/parser.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <span>
#include <utility>

namespace tarvelin {
namespace {

class Mf2Reader {
public:
    Mf2Reader(const std::filesystem::path& path, std::string_view locale) : file_(path.string()), locale_(locale) {}

    ParsedSourceFile read(std::string_view text) && {
        Mf2ContainerReader container(text);
        parsed_.messages.reserve(container.upper_entry_count());
        while (RawContainerEntry* entry = container.next_entry())
            read_entry(*entry);

        // Taken after the loop has seen null, which is when a resource comment that runs to the
        // end of the file is closed.
        Mf2Container rest = std::move(container).take_rest();
        parsed_.resource_comments = std::move(rest.resource_comments);
        // The lines that are no entry are reported first.
        std::vector<CompilerDiagnostic> diagnostics;
        diagnostics.reserve(rest.unparseable_lines.size() + parsed_.diagnostics.size());
        for (const UnparseableLine& line : rest.unparseable_lines) {
            diagnostics.push_back(error_at(line.position, WarningCode::SyntaxError,
                                           fmt::format("unparseable .mf2 entry: {}", line.text)));
        }
        std::ranges::move(parsed_.diagnostics, std::back_inserter(diagnostics));
        parsed_.diagnostics = std::move(diagnostics);
        return std::move(parsed_);
    }

private:
    void read_entry(RawContainerEntry& entry) {
        // Parts past `count` may be left over from an earlier entry, so just the first `count` are
        // passed on.
        if (const std::optional<std::size_t> count = mf2::split_plain_message(entry.body, plain_parts_)) {
            fill_plain_pattern(add_message(entry).value.emplace(), std::span(plain_parts_).first(*count));
            return;
        }
        if (mf2::split_plain_select(entry.body, plain_select_)) {
            Pattern lowered;
            // Lowered aside and added on success alone: `add_message` replaces an earlier message
            // with the same key at once, which a body that gives no message must not do.
            if (lower_mf2_select(plain_select_, entry.body.size(), lowered)) {
                add_message(entry).value.emplace(std::move(lowered));
                return;
            }
        }
        // The parser also reports a selection whose inlining runs over its budget.
        if (std::optional<Pattern> value = parse_body(entry))
            add_message(entry).value = std::move(value);
    }

    /// Only for an entry whose body gives a message.
    MessageEntry& add_message(RawContainerEntry& entry) {
        MessageEntry& message = parsed_.add_message(std::string(entry.key), {file_, entry.line, 1});
        message.comment = std::move(entry.comment);
        return message;
    }

    /// What parsing and lowering text and variables alone would give, without building their syntax tree.
    static void fill_plain_pattern(Pattern& pattern, std::span<const mf2::PlainPart> parts) {
        pattern.elements.reserve(parts.size());
        for (const mf2::PlainPart& part : parts) {
            if (part.is_variable)
                pattern.elements.emplace_back(Variable{std::string(part.text)});
            else
                pattern.elements.emplace_back(Text{std::string(part.text)});
        }
    }

    /// Reports what is wrong with the body; nothing when it does not parse or nests too deeply.
    std::optional<Pattern> parse_body(const RawContainerEntry& entry) {
        mf2::ParseResult result = mf2::parse_message(entry.body);
        // Errors come before the test for a message, as a body that merely breaks a rule of the
        // data model gives both.
        for (const mf2::Error& error : result.errors) {
            const auto code = error.is_syntax_error() ? WarningCode::SyntaxError : WarningCode::InvalidDeclaration;
            report(entry, entry.position_of(error.offset), code, error.text());
        }
        if (!result.message)
            return std::nullopt;
        std::optional<Pattern> value = lower_mf2_message(std::move(*result.message), entry.body.size());
        // Lowering gives no offset, so this is reported at the entry's first line. A result that
        // would outgrow the byte budget ends here too.
        if (!value)
            report(entry, {entry.line, 1}, WarningCode::SyntaxError, "declarations are nested too deeply");
        return value;
    }

    void report(const RawContainerEntry& entry, LineColumn position, WarningCode code, std::string_view problem) {
        parsed_.diagnostics.push_back(error_at(position, code, fmt::format("MF2 error in '{}': {}", entry.key, problem))
                                          .with_message_id(entry.key));
    }

    CompilerDiagnostic error_at(LineColumn position, WarningCode code, std::string message) const {
        return CompilerDiagnostic::error(code, std::move(message))
            .with_locale(locale_)
            .with_span({file_, position.line, position.column});
    }

    FileName file_;
    // A view: the caller's locale has to outlive the reader.
    std::string_view locale_;
    ParsedSourceFile parsed_;
    /// Filled again for every entry, which spares clearing it each time.
    std::array<mf2::PlainPart, 8> plain_parts_;
    mf2::PlainSelect plain_select_;
};

} // namespace

ParsedSourceFile parse_mf2_resource(std::string_view text, const std::filesystem::path& path, std::string_view locale) {
    return Mf2Reader(path, locale).read(text);
}

} // namespace tarvelin
