#pragma once

#include "core/parser/source_parser.h"

namespace tarvelin {

/// Reads a `.ftl` file. An entry with a syntax error is left out and reported; the entries around it are kept.
ParsedSourceFile parse_ftl(std::string_view text, const std::filesystem::path& path, std::string_view locale);

/// Reports what a Fluent bundle would refuse: an id used twice in the resource's files, messages and terms sharing
/// one namespace. Messages that the resource lists among its `duplicates` are not reported again.
std::vector<CompilerDiagnostic> validate_locale_bundle(const LanguageId& locale, const LocaleResource& resource);

class FluentSourceParser final : public SourceParser {
public:
    SourceFormat format() const override { return SourceFormat::Fluent; }

    ParsedSourceFile parse_file(std::string_view text, const std::filesystem::path& path,
                                std::string_view locale) const override {
        return parse_ftl(text, path, locale);
    }

    std::vector<CompilerDiagnostic> validate_locale(const LanguageId& locale,
                                                    const LocaleResource& resource) const override {
        return validate_locale_bundle(locale, resource);
    }
};

} // namespace tarvelin
