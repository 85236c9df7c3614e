/*
 * Describes Windows resource scripts through one record that joins a writer, a reader and scan
 * data. The `rc` extension is backed by a sniffer that sees the text and path, because other
 * programs also use that suffix for configuration files.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

TargetCompileResult emit_windows_rc(const ProjectCatalog& catalog, const TargetConfig& target);
Result<ReaderOutcome> import_windows_rc(ReaderContext& context);

std::optional<SniffResult> sniff_windows_rc_file(std::string_view text, const Path& path);

inline constexpr FormatRecord kWindowsRcRecord{
    .info = {.format = TargetFormat::WindowsRc,
             .name = "windows_rc",
             .label = "Windows RC (.rc)",
             .default_output = "build/rc",
             .default_id = "windows_rc",
             .highlight = TarvelinLanguage::Plaintext,
             .family = "windows",
             .menu_place = 220},
    .write = emit_windows_rc,
    .reader = {.read = import_windows_rc},
    .scan = {.extensions = "rc", .sniff = sniff_windows_rc_file},
};

} // namespace tarvelin
