/*
 * Binds the Fluent writer and reader into the record that opens the table.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

TargetCompileResult emit_fluent(const ProjectCatalog& catalog, const TargetConfig& target, const LocaleSelection& only);
Result<ReaderOutcome> import_fluent_ftl(ReaderContext& context);

// `TargetFormat::Fluent` is 0, so this record must stay first there. The menu is independent of
// that: place 70 puts it after Flutter at 60.
inline constexpr FormatRecord kFluentRecord{
    .info = {.format = TargetFormat::Fluent,
             .name = "fluent",
             .label = "Fluent (.ftl)",
             .default_output = "build/fluent",
             .default_id = "fluent",
             .highlight = TarvelinLanguage::Fluent,
             .family = "fluent",
             .menu_place = 70},
    .write_locales = emit_fluent,
    .reader = {.read = import_fluent_ftl},
    .scan = {.extensions = "ftl"},
};

} // namespace tarvelin
