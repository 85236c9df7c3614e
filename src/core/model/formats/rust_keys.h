/*
 * Describes generated Rust key constants through a record with a writer but neither a reader nor
 * scan data. Its default output is a single file, `build/keys.rs`, which is why `may_be_file` is
 * set.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

TargetCompileResult emit_rust_keys(const ProjectCatalog& catalog, const TargetConfig& target);

// Key constants are written, never read.
inline constexpr FormatRecord kRustKeysRecord{
    .info = {.format = TargetFormat::RustKeys,
             .name = "rust_keys",
             .label = "Rust Keys (.rs)",
             .default_output = "build/keys.rs",
             .default_id = "rust_keys",
             .output = {.may_be_file = true},
             .highlight = TarvelinLanguage::Rust,
             .family = "rust",
             .menu_place = 80},
    .write = emit_rust_keys,
};

} // namespace tarvelin
