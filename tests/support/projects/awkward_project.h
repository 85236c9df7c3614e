#pragma once

#include "support/projects/catalogs.h"

#include <vector>

namespace tarvelin::test {

/// The project that every writer and reader is tried on: all that some format must escape, rename or degrade.
///
/// Both syntaxes hold the same messages in en (the source), de, pl and es-419. German reorders variables, lacks `a-b`
/// and `emoji` and has a key of its own; Polish has only the plurals, which in Fluent default to `*[many]`. English
/// `curly`, `percents` and `marks` hold, as literal text, the placeholder, link and escape syntax of the formats.
std::vector<LocaleText> awkward_sources(SourceFormat format);

ProjectCatalog awkward_catalog(SourceFormat format = SourceFormat::Mf2);

} // namespace tarvelin::test
