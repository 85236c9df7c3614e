#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

TargetCompileResult emit_i18next(const ProjectCatalog& catalog, const TargetConfig& target,
                                 const LocaleSelection& only);
Result<ReaderOutcome> import_i18next_json(ReaderContext& context);

inline constexpr FormatRecord kI18nextRecord{
    .info = {.format = TargetFormat::I18next,
             .name = "i18next",
             .label = "i18next (.json)",
             .default_output = "build/i18next",
             .default_id = "i18next",
             .highlight = TarvelinLanguage::Json},
    .write_locales = emit_i18next,
    .reader = {.read = import_i18next_json},
};

} // namespace tarvelin
