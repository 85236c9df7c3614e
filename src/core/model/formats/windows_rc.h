#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

TargetCompileResult emit_windows_rc(const ProjectCatalog& catalog, const TargetConfig& target);
Result<ReaderOutcome> import_windows_rc(ReaderContext& context);

inline constexpr FormatRecord kWindowsRcRecord{
    .info = {.format = TargetFormat::WindowsRc,
             .name = "windows_rc",
             .label = "Windows RC (.rc)",
             .default_output = "build/rc",
             .default_id = "windows_rc",
             .highlight = TarvelinLanguage::Plaintext},
    .write = emit_windows_rc,
    .reader = {.read = import_windows_rc},
};

} // namespace tarvelin
