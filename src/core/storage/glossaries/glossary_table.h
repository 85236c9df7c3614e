#pragma once

#include "core/storage/glossaries/glossary_io.h"

// Glossaries as CSV or TSV: a header row, then one row per term, with a column per language.

namespace tarvelin::glossary_io {

/// Adds the table's terms to `preview`; any translation makes it a terminology glossary.
void read_delimited_glossary(std::string_view text, char delimiter, GlossaryImportPreview& preview);

std::string export_delimited_glossary(GlossaryKind kind, std::span<const GlossaryTermRecord> terms, char delimiter);

} // namespace tarvelin::glossary_io
