/*
 * Declares the writers and readers of gettext catalogs and of their templates, and binds them into
 * two records that share one warning text. Catalogs are written through the slot that takes a
 * locale selection, templates through the one that does not.
 */
#pragma once

#include "core/model/format_record.h"

namespace tarvelin {

// Uses "{0}", the function as the source writes it, where `kPlainWarning` uses "{1}" with the
// arguments elided: a call appears here as 'NUMBER()', not 'NUMBER(...)'.
inline constexpr std::string_view kGettextWarning =
    "{syntax} function '{0}' in '{key}' is unsupported in gettext .po; mapped to placeholder";

TargetCompileResult emit_gettext_po(const ProjectCatalog& catalog, const TargetConfig& target,
                                    const LocaleSelection& only);
Result<ReaderOutcome> import_gettext_po(ReaderContext& context);
// Takes no `LocaleSelection`, so it fits only the record's `write` slot.
TargetCompileResult emit_gettext_pot(const ProjectCatalog& catalog, const TargetConfig& target);
Result<ReaderOutcome> import_gettext_pot(ReaderContext& context);

std::optional<SniffResult> sniff_po_file(std::string_view text, const Path& path);

// The three placeholder values replace the whole default style, though braces stay the same;
// reporting remains `Always` and names are not sanitized. The output is a folder even when it ends
// in ".po", unlike the template's.
inline constexpr FormatRecord kGettextPoRecord{
    .info = {.format = TargetFormat::GettextPo,
             .name = "gettext_po",
             .label = "GNU gettext (.po)",
             .default_output = "build/po",
             .default_id = "gettext",
             .placeholders = {"{", "}", kGettextWarning},
             .highlight = TarvelinLanguage::GettextPo,
             .family = "gettext",
             .menu_place = 130},
    .write_locales = emit_gettext_po,
    .reader = {.read = import_gettext_po},
    .scan = {.extensions = "po", .sniff = sniff_po_file},
};

// The template's writer names its file after the output, so "build/pot/messages.pot" is that file, never a folder
// of that name holding it.
inline constexpr FormatRecord kGettextPotRecord{
    .info = {.format = TargetFormat::GettextPot,
             .name = "gettext_pot",
             .label = "GNU gettext Template (.pot)",
             .default_output = "build/pot/messages.pot",
             .default_id = "gettext_pot",
             .output = {.may_be_file = true, .file_extension = ".pot"},
             .placeholders = {"{", "}", kGettextWarning},
             .highlight = TarvelinLanguage::GettextPo,
             .family = "gettext",
             .menu_place = 140},
    .write = emit_gettext_pot,
    .reader = {.read = import_gettext_pot, .locale = ReaderLocale::Fallback},
    .scan = {.extensions = "pot"},
};

} // namespace tarvelin
