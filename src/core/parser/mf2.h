#pragma once

#include "core/parser/source_parser.h"

namespace tarvelin {

/// Reads a `.mf2` file: `key = body` entries whose bodies are MessageFormat 2. A body with a syntax error gives no
/// message; one that only breaks a rule of the data model gives its message and a diagnostic.
ParsedSourceFile parse_mf2_resource(std::string_view text, const std::filesystem::path& path, std::string_view locale);

class Mf2SourceParser final : public SourceParser {
public:
    SourceFormat format() const override { return SourceFormat::Mf2; }

    ParsedSourceFile parse_file(std::string_view text, const std::filesystem::path& path,
                                std::string_view locale) const override {
        return parse_mf2_resource(text, path, locale);
    }

    std::vector<CompilerDiagnostic> validate_locale(const LanguageId&, const LocaleResource&) const override {
        return {};
    }
};

} // namespace tarvelin
