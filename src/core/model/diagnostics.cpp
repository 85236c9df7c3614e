/*
 * Builds compiler diagnostics and renders a sequence of them as one compact JSON array. A
 * diagnostic starts from a code and a message, and the `with_` steps then fill in its optional
 * context. The JSON side checks a diagnostic's file path first, then appends its members through
 * overloads of `append_value` picked by each member's type. Names and short codes come from one
 * constant table indexed by the code's number, so its rows must stand in the order of the
 * enumeration.
 */
#include "core/model/diagnostics.h"

#include "base/json_string.h"
#include "base/utf8.h"

#include <concepts>
#include <iterator>
#include <utility>

namespace tarvelin {
namespace {

struct CodeNames {
    std::string_view name;
    std::string_view short_code;
};

// The short codes are written out because they don't follow from the place: row 11 is "W010", but
// row 12 is "W012".
constexpr CodeNames kCodes[] = {
    {"SyntaxError", "E001"},
    {"BundleValidation", "E002"},
    {"UnsupportedTermDefinition", "W001"},
    {"UnresolvedTermReference", "W002"},
    {"ParameterizedTermReference", "W003"},
    {"UnresolvedMessageReference", "W004"},
    {"CyclicReference", "W005"},
    {"FlattenedAttribute", "W006"},
    {"UnsupportedSelector", "W007"},
    {"UnsupportedExactNumericSelector", "W008"},
    {"NestedSelector", "W009"},
    {"LossyFunctionCall", "W010"},
    {"UnsupportedComment", "W012"},
    {"MissingLocaleMessage", "W013"},
    {"DuplicateRustIdentifier", "W014"},
    {"UnsupportedMultiSelector", "W015"},
    {"UnsupportedMarkup", "W016"},
    {"InvalidDeclaration", "W017"},
    {"LiteralSyntax", "W018"},
    {"FormulaCell", "W019"},
};
// Catches a code added without its row, but by count alone (20 rows, 19 + 1): two rows swapped
// would still compile and give wrong names.
static_assert(std::size(kCodes) == static_cast<std::size_t>(WarningCode::FormulaCell) + 1);

void append_value(std::string& json, std::string_view text) {
    append_json_string(json, text);
}

void append_value(std::string& json, std::size_t number) {
    json += std::to_string(number);
}

void append_value(std::string& json, TargetFormat format) {
    append_json_string(json, format_info(format).name);
}

template <class Value>
void append_value(std::string& json, const std::optional<Value>& value) {
    if (value)
        append_value(json, *value);
    else
        json += "null";
}

/// Not an overload that a string would convert to.
template <std::same_as<KeptName> Name>
void append_value(std::string& json, const Name& name) {
    if (name)
        append_value(json, std::string_view(*name));
    else
        json += "null";
}

// Absent members are written as null, not left out, so each object has the same ten keys in the
// same order.
void append_object(std::string& json, const CompilerDiagnostic& diagnostic) {
    char separator = '{';
    const auto member = [&](std::string_view key, const auto& value) {
        // The first member gets the opening brace and leaves a comma behind for those after it.
        json += std::exchange(separator, ',');
        append_json_string(json, key);
        json += ':';
        append_value(json, value);
    };
    member("severity", severity_name(diagnostic.severity));
    member("code", code_name(diagnostic.code));
    member("target_id", diagnostic.target_id);
    member("target_format", diagnostic.target_format);
    member("locale", diagnostic.locale);
    member("message_id", diagnostic.message_id);
    member("file", diagnostic.file);
    member("line", diagnostic.line);
    member("column", diagnostic.column);
    member("message", diagnostic.message);
    json += '}';
}

} // namespace

std::string_view severity_name(Severity severity) {
    return severity == Severity::Error ? "error" : "warning";
}

std::string_view code_name(WarningCode code) {
    // The number is used as the index unchanged, so `code` must be one of the enumerators.
    return kCodes[static_cast<std::size_t>(code)].name;
}

std::string_view short_code(WarningCode code) {
    return kCodes[static_cast<std::size_t>(code)].short_code;
}

CompilerDiagnostic CompilerDiagnostic::warning(WarningCode code, std::string message) {
    return {.severity = Severity::Warning, .code = code, .message = std::move(message)};
}

CompilerDiagnostic CompilerDiagnostic::error(WarningCode code, std::string message) {
    return {.severity = Severity::Error, .code = code, .message = std::move(message)};
}

// Works on an expiring diagnostic and moves it into the result, so that steps can be chained
// without copying the strings it already holds.
CompilerDiagnostic CompilerDiagnostic::with_target(std::string_view id, TargetFormat format) && {
    target_id = id;
    target_format = format;
    return std::move(*this);
}

CompilerDiagnostic CompilerDiagnostic::with_locale(std::string_view tag) && {
    locale = tag;
    return std::move(*this);
}

CompilerDiagnostic CompilerDiagnostic::with_message_id(std::string_view id) && {
    message_id = id;
    return std::move(*this);
}

CompilerDiagnostic CompilerDiagnostic::with_span(SpanInfo span) && {
    file = span.file;
    line = span.line;
    column = span.column;
    return std::move(*this);
}

Result<std::string> diagnostics_to_json(std::span<const CompilerDiagnostic> diagnostics) {
    std::string json = "[";
    for (const CompilerDiagnostic& diagnostic : diagnostics) {
        // One such path fails the whole array; the objects already built are dropped.
        if (diagnostic.file && !is_valid_utf8(*diagnostic.file))
            return fail(TarvelinError::json("path contains invalid UTF-8 characters"));
        // Beyond the opening bracket there is text only once an object was written, so the first
        // gets no comma and an empty input gives "[]".
        if (json.size() > 1)
            json += ',';
        append_object(json, diagnostic);
    }
    return json + ']';
}

} // namespace tarvelin
