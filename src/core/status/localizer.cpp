/*
 * Builds an immutable catalogue from Fluent text and formats its messages by id. Construction runs
 * in steps that each stop at the first kind of failure: the locale tag, then the syntax, then the
 * check of the assembled catalogue. Formatting looks the message up and hands its value, with the
 * whole catalogue for references, to the Fluent runtime. Errors travel as plain text.
 */
#include "core/status/localizer.h"

#include "base/text.h"
#include "core/parser/fluent.h"
#include "core/status/fluent_runtime.h"

#include <fmt/format.h>

namespace tarvelin {
namespace {

/// What is wrong with a locale tag, without the lead that repeats the tag.
std::string reason_of(const TarvelinError& invalid_locale) {
    // The search runs from the end, so a tag that itself contains this mark is still dropped
    // whole.
    constexpr std::string_view kEndOfTag = "': ";
    return invalid_locale.text().substr(invalid_locale.text().rfind(kEndOfTag) + kEndOfTag.size());
}

std::string list_problems(const std::vector<CompilerDiagnostic>& diagnostics) {
    std::vector<std::string> problems;
    for (const CompilerDiagnostic& diagnostic : diagnostics) {
        problems.push_back(diagnostic.line ? fmt::format("line {}: {}", *diagnostic.line, diagnostic.message)
                                           : diagnostic.message);
    }
    return join(problems, "; ");
}

} // namespace

Result<FluentLocalizer, std::string> FluentLocalizer::from_ftl(std::string_view locale, std::string_view ftl) {
    const Result<LanguageId> id = parse_langid(locale);
    if (!id)
        return fail(fmt::format("invalid locale '{}': {}", locale, reason_of(id.error())));

    ParsedSourceFile parsed = parse_ftl(ftl, {}, id->tag());
    // A single diagnostic rejects the whole resource, so no localizer holds a partly parsed
    // catalogue.
    if (!parsed.diagnostics.empty())
        return fail("failed to parse Fluent resource: " + list_problems(parsed.diagnostics));

    auto catalogue = std::make_shared<LocaleResource>(*id, SourceFormat::Fluent);
    catalogue->sources.push_back({{}, std::string(ftl)});
    catalogue->messages = std::move(parsed.messages);
    catalogue->terms = std::move(parsed.terms);
    // This check reads the catalogue, so it comes after the messages and terms have been moved in.
    if (const auto clashes = validate_locale_bundle(*id, *catalogue); !clashes.empty())
        return fail("failed to add Fluent resource to bundle: " + list_problems(clashes));
    return FluentLocalizer(std::move(catalogue));
}

Result<std::string, std::string> FluentLocalizer::try_format(std::string_view id, const MessageArgs& args) const {
    const MessageEntry* message = find_value(catalogue_->messages, id);
    if (!message)
        return fail(fmt::format("missing Fluent message '{}'", id));
    if (!message->value)
        return fail(fmt::format("Fluent message '{}' has no value pattern", id));

    FormattedPattern formatted = format_fluent_pattern(*message->value, *catalogue_, args);
    // One error discards the text, even if the rest of the pattern was formatted.
    if (!formatted.errors.empty())
        return fail(fmt::format("Fluent formatting errors for '{}': {}", id, join(formatted.errors, "; ")));
    return std::move(formatted.text);
}

// The reason for a failure is lost here; a caller that needs it uses `try_format`.
std::string FluentLocalizer::format(std::string_view id, const MessageArgs& args) const {
    Result<std::string, std::string> formatted = try_format(id, args);
    return formatted ? std::move(*formatted) : std::string(id);
}

} // namespace tarvelin
