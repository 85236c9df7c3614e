#pragma once

#include "base/result.h"
#include "core/config/config.h"
#include "core/emitters/compiled_target.h"
#include "core/emitters/target_output.h"
#include "core/model/ir.h"

namespace tarvelin {

/// Generates the files of one target in memory, its locales in parallel. What the format cannot express is degraded
/// and reported in the result's diagnostics.
Result<TargetCompileResult> compile_target(const ProjectCatalog& catalog, const TargetConfig& target,
                                           Printing printing = Printing::Whole);

/// Whether the format's writer can write some locales alone: each locale's files and warnings depend only on its own
/// messages and terms, the source's, the catalog's locales and the keys of all of them.
bool writes_locales_apart(TargetFormat format);

/// `compile_target` for the locales of `only` alone, when the format's writer can (see `writes_locales_apart`): the
/// others' files and warnings are left out, and the result's `split` says where each locale's go. A writer of one
/// file for every locale takes what it made of the others from `before`, the target's result in the build before, of
/// the same locales with the same keys. Other writers write every locale. Given what `before`'s build printed of each
/// entry and which messages changed since, the writers that print entries apart print only the entries changed.
Result<TargetCompileResult> compile_target_locales(const ProjectCatalog& catalog, const TargetConfig& target,
                                                   const LocaleMask& only, const TargetCompileResult& before,
                                                   Printing printing = Printing::Whole,
                                                   const EntryPrints* prints = nullptr,
                                                   const MessageEdits* edits = nullptr);

} // namespace tarvelin
