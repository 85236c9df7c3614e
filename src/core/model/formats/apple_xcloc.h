/*
 * Binds the writer and reader of Xcode catalog bundles into a record whose reader works from a
 * path.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

TargetCompileResult emit_apple_xcloc(const ProjectCatalog& catalog, const TargetConfig& target);
/// Reads the bundle folder at `context.path()`.
Result<ReaderOutcome> import_apple_xcloc(ReaderContext& context);

// A bundle is a folder, hence `reads_path`. The record sets no scan rule, so it adds nothing to
// the extension check and its JSON place must remain 0.
inline constexpr FormatRecord kAppleXclocRecord{
    .info = {.format = TargetFormat::AppleXcloc,
             .name = "apple_xcloc",
             .label = "Apple Xcode Catalog (.xcloc)",
             .default_output = "build/xcloc",
             .default_id = "apple_xcloc",
             .highlight = TarvelinLanguage::Xml,
             .family = "apple",
             .menu_place = 30},
    .write = emit_apple_xcloc,
    .reader = {.read = import_apple_xcloc, .locale = ReaderLocale::None, .reads_path = true},
};

} // namespace tarvelin
