#pragma once

#include "core/emitters/fluent.h"
#include "core/model/ir.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// One locale as the text of a project source file that reads back to the same messages. String literals are taken
/// to carry Fluent's escapes exactly when `resource.format` is Fluent. Pass `ids` made from all of the project's
/// resources so that renamed Fluent keys are renamed alike in every file.
std::string serialize_locale_source(const LocaleResource& resource, SourceFormat format, bool include_comments,
                                    std::vector<CompilerDiagnostic>& diagnostics, const FluentIds* ids = nullptr);

/// The key as a `.mf2` file can hold it. Different keys may give the same text.
std::string sanitize_mf2_key(std::string_view key);

} // namespace tarvelin
