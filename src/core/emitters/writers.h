/*
 * Declares the functions that turn a catalog into a target's files, each taking the catalog and
 * the target's config by const reference and returning the compiled result. The WiX, WPF and XLIFF
 * ones make a `TargetOutput`, hand its `write_locales` a callback that prints one locale, and
 * return what that gives. A writer with no mask in its signature cannot be told to leave a locale
 * out, so a caller that needs one locale again runs the whole target.
 */
#pragma once

#include "core/emitters/target_output.h"

// The writers behind `compile_target`. One that serves several formats tells them apart by `target.format`. One that
// takes a `LocaleMask` writes each locale from its own messages, the source's and the keys of all, so that a build can
// write some locales again and keep the others' files.

namespace tarvelin {

/// Also writes Compose resources.
TargetCompileResult emit_android_xml(const ProjectCatalog& catalog, const TargetConfig& target, const LocaleMask& only);
TargetCompileResult emit_apple_plist(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_apple_strings(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_apple_xcloc(const ProjectCatalog& catalog, const TargetConfig& target);
// A string catalog holds all its languages in one file, so one locale cannot be written again as a
// file of its own. `before` is a pointer, unlike the other arguments, and so can be null.
TargetCompileResult emit_apple_xcstrings(const ProjectCatalog& catalog, const TargetConfig& target,
                                         const LocaleMask& only, const TargetCompileResult* before);
TargetCompileResult emit_qt_ts(const ProjectCatalog& catalog, const TargetConfig& target, const LocaleMask& only);
TargetCompileResult emit_resx_common(const ProjectCatalog& catalog, const TargetConfig& target);
// Files are named by the locale's tag alone: `fr` gives `fr.wxl`.
TargetCompileResult emit_wix_wxl(const ProjectCatalog& catalog, const TargetConfig& target);
// Placeholders come out by position, not by name, so an app must pass its arguments in the order
// of `ordered_arguments`.
TargetCompileResult emit_wpf_xaml(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_xliff(const ProjectCatalog& catalog, const TargetConfig& target, const LocaleMask& only);

TargetCompileResult emit_fluent(const ProjectCatalog& catalog, const TargetConfig& target, const LocaleMask& only);
TargetCompileResult emit_icu_common(const ProjectCatalog& catalog, const TargetConfig& target, const LocaleMask& only);

TargetCompileResult emit_angular_translate_json(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_chrome_json(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_flutter_arb(const ProjectCatalog& catalog, const TargetConfig& target, const LocaleMask& only);
/// JSON or TOML.
TargetCompileResult emit_go_i18n(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_i18next(const ProjectCatalog& catalog, const TargetConfig& target, const LocaleMask& only);
TargetCompileResult emit_laravel_json(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_next_intl(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_php_array(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_react_intl_json(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_toml(const ProjectCatalog& catalog, const TargetConfig& target);
/// JSON or YAML.
TargetCompileResult emit_vue_i18n(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_windows_resjson(const ProjectCatalog& catalog, const TargetConfig& target);
/// YAML, Ruby i18n and NEON.
TargetCompileResult emit_yaml_common(const ProjectCatalog& catalog, const TargetConfig& target);

TargetCompileResult emit_gettext_po(const ProjectCatalog& catalog, const TargetConfig& target, const LocaleMask& only);
TargetCompileResult emit_gettext_pot(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_java_properties(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_mozilla_dtd(const ProjectCatalog& catalog, const TargetConfig& target);
TargetCompileResult emit_rust_keys(const ProjectCatalog& catalog, const TargetConfig& target);
/// CSV or TSV.
TargetCompileResult emit_tabular(const ProjectCatalog& catalog, const TargetConfig& target, const LocaleMask& only,
                                 const TargetCompileResult* before);
TargetCompileResult emit_windows_rc(const ProjectCatalog& catalog, const TargetConfig& target);

} // namespace tarvelin
