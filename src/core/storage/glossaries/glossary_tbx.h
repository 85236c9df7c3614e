#pragma once

#include "core/storage/glossaries/glossary_io.h"

// Glossaries as TBX-Basic, the terminology exchange format of ISO 30042.

namespace tarvelin::glossary_io {

/// Adds the document's terms to `preview`, and its name, source locale and kind as far as it tells them.
Result<> read_tbx_glossary(std::string_view text, GlossaryImportPreview& preview);

std::string export_tbx_glossary(const GlossaryRecord& glossary, std::span<const GlossaryTermRecord> terms);

} // namespace tarvelin::glossary_io
