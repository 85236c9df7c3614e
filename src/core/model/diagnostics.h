#pragma once

#include "base/result.h"
#include "core/model/formats.h"
#include "core/model/span.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvelin {

enum class Severity { Warning, Error };

/// What kind of problem a diagnostic reports. The severity is chosen where it is raised.
enum class WarningCode {
    SyntaxError,
    BundleValidation,
    UnsupportedTermDefinition,
    UnresolvedTermReference,
    ParameterizedTermReference,
    UnresolvedMessageReference,
    CyclicReference,
    FlattenedAttribute,
    UnsupportedSelector,
    UnsupportedExactNumericSelector,
    NestedSelector,
    LossyFunctionCall,
    UnsupportedComment,
    MissingLocaleMessage,
    DuplicateRustIdentifier,
    UnsupportedMultiSelector,
    UnsupportedMarkup,
    InvalidDeclaration,
    LiteralSyntax,
    /// A cell of a table that a spreadsheet would run as a formula.
    FormulaCell,
};

/// "warning" or "error".
std::string_view severity_name(Severity severity);
/// The written form, such as "SyntaxError".
std::string_view code_name(WarningCode code);
/// The four-character form, such as "E001" or "W013".
std::string_view short_code(WarningCode code);

/// A problem found in a message, with as much context as its finder had. It never aborts a build.
struct CompilerDiagnostic {
    static CompilerDiagnostic warning(WarningCode code, std::string message);
    static CompilerDiagnostic error(WarningCode code, std::string message);

    [[nodiscard]] CompilerDiagnostic with_target(std::string_view id, TargetFormat format) &&;
    [[nodiscard]] CompilerDiagnostic with_locale(std::string_view tag) &&;
    [[nodiscard]] CompilerDiagnostic with_message_id(std::string_view id) &&;
    [[nodiscard]] CompilerDiagnostic with_span(SpanInfo span) &&;

    bool operator==(const CompilerDiagnostic&) const = default;

    Severity severity = Severity::Warning;
    WarningCode code = WarningCode::SyntaxError;
    std::optional<std::string> target_id{};
    std::optional<TargetFormat> target_format{};
    std::optional<std::string> locale{};
    /// The key and the file, kept once for the whole program: a build of a large project holds a warning for many of
    /// its entries in every target and locale, each naming its key and file.
    KeptName message_id{};
    FileName file{};
    std::optional<std::size_t> line{};
    std::optional<std::size_t> column{};
    std::string message{};
};

/// The compact JSON array that the store keeps. Fails for a file path that is not UTF-8.
Result<std::string> diagnostics_to_json(std::span<const CompilerDiagnostic> diagnostics);

} // namespace tarvelin
