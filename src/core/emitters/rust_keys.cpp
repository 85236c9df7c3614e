/*
 * Writes rust_keys.rs from the source locale alone: a string constant for each message id and a
 * pair of strings for each attribute. One ConstantNames serves the whole loop, because it
 * remembers the names already given and gathers the rename warnings, which are taken once the last
 * constant is written. Without a source resource the file holds just its header lines.
 */
#include "base/text.h"
#include "base/utf8.h"
#include "core/emitters/comments.h"
#include "core/emitters/names.h"
#include "core/emitters/target_output.h"
#include "core/emitters/writers.h"

namespace tarvelin {
namespace {

std::string rust_string_literal(std::string_view text) {
    // Rust rejects a bare carriage return inside a string literal, and an unescaped quote or
    // backslash would change where the literal ends or what it holds.
    static constexpr CharEscape kEscapes[] = {
        {'\\', "\\\\"}, {'"', "\\\""}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}};
    return "\"" + escape_chars(text, kEscapes) + "\"";
}

/// Upper case, with one "_" for each run of other characters.
std::string to_rust_const_ident(std::string_view key) {
    // "cart.item--count" becomes "CART_ITEM_COUNT". Separators at the start are dropped, but one
    // at the end stays as "_".
    std::string ident;
    for (const char c : key) {
        if (is_ascii_alnum(c))
            ident += ascii_upper(c);
        else if (!is_utf8_continuation(c) && !ident.empty() && !ident.ends_with('_'))
            ident += '_';
    }
    // An identifier cannot start with a digit, so "2fa" becomes "KEY_2FA"; a key with no ASCII
    // letter or digit becomes "KEY_".
    return ident.empty() || is_ascii_digit(ident.front()) ? "KEY_" + ident : ident;
}

/// Gives every constant a name of its own, as two with one name would not compile.
class ConstantNames {
public:
    explicit ConstantNames(const TargetConfig& target) : target_(target) {}

    /// `key` is what the constant is reported as: a message's id, or "id.attribute".
    std::string take(std::string_view name, std::string_view key, const std::string& message_id) {
        // The keys "a.b" and "a-b" both want "A_B", so the order of calls decides which of them is
        // renamed and reported.
        std::string wanted = to_rust_const_ident(name);
        std::string given = used_.deduplicate_identifier(wanted);
        if (given != wanted) {
            warnings_.push_back(CompilerDiagnostic::warning(WarningCode::DuplicateRustIdentifier,
                                                            describe_rename(key, "Rust identifier", wanted, given))
                                    .with_target(target_.id, target_.format)
                                    .with_message_id(message_id));
        }
        return given;
    }

    std::vector<CompilerDiagnostic> take_warnings() { return std::move(warnings_); }

private:
    const TargetConfig& target_;
    UsedIdentifiers used_;
    std::vector<CompilerDiagnostic> warnings_;
};

} // namespace

TargetCompileResult emit_rust_keys(const ProjectCatalog& catalog, const TargetConfig& target) {
    // An inner attribute has to come before the first item of the file, so it goes in ahead of the
    // constants.
    std::string text = "// " + generated_header(catalog) + "\n#![allow(dead_code)]\n\n";
    ConstantNames names(target);
    if (const LocaleResource* source = catalog.source_resource()) {
        for (const auto& [id, message] : source->messages) {
            if (target.include_comments && message.comment)
                append_line_comment(text, "///", *message.comment, CommentLines::Verbatim);
            text += fmt::format("pub const {}: &str = {};\n", names.take(id, id, id), rust_string_literal(id));
            for (const auto& [name, pattern] : message.attributes) {
                text += fmt::format("pub const {}: (&str, &str) = ({}, {});\n",
                                    names.take(id + "_" + name, id + "." + name, id), rust_string_literal(id),
                                    rust_string_literal(name));
            }
        }
    }
    return {target.id, target.format, {{"rust_keys.rs", std::move(text)}}, names.take_warnings()};
}

} // namespace tarvelin
