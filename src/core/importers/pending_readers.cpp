/*
 * Answers import calls for many formats with one shared failure that names the format and the
 * file. Each reader passes its context straight to not_yet_readable and reads no text, so nothing
 * is imported on the way. The two helpers at the end cannot report an error through their return
 * types and give neutral answers instead.
 */
#include "core/importers/readers.h"

#include <fmt/format.h>

// Readers still to come: each fails with a clear error until its family's file defines it.

namespace tarvelin {
namespace {

// Fails rather than returning an empty outcome, which a caller could not tell from a file without
// messages. The context is const here and gives both parts of the message.
Result<ReaderOutcome> not_yet_readable(const ReaderContext& context) {
    return fail(TarvelinError::message(fmt::format("{} files cannot be imported yet: {}",
                                                   display_label(context.format()), display_path(context.path()))));
}

} // namespace

Result<ReaderOutcome> import_apple_strings(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_apple_plist(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_apple_xcstrings(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_apple_xcloc(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_android_xml(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_qt_ts(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_xliff_str(ReaderContext& context) {
    return not_yet_readable(context);
}
// One reader stands for two formats; the message still names the right one, since the label comes
// from context.format() and not from the function called.
Result<ReaderOutcome> import_resx_or_resw(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_wix_wxl(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_wpf_xaml(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_icu_v1_json(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_icu_v2(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_i18next_json(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_next_intl_json(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_vue_i18n_json(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_flutter_arb(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_go_i18n_json(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_windows_resjson(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_chrome_json(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_react_intl_json(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_angular_translate_json(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_generic_toml(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_go_i18n_toml(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_nette_neon(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_php_array(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_laravel_json(ReaderContext& context) {
    return not_yet_readable(context);
}
// As with the other shared readers, the format in the context decides which label the user sees.
Result<ReaderOutcome> import_yaml_or_ruby(ReaderContext& context) {
    return not_yet_readable(context);
}
Result<ReaderOutcome> import_vue_i18n_yaml(ReaderContext& context) {
    return not_yet_readable(context);
}

// Ignores its argument. The result is the same as for a text that has no entries, so a caller
// learns nothing about the text from it.
std::vector<std::pair<std::string, std::string>> parse_yaml_flat_entries(std::string_view) {
    return {};
}
// Answers false whatever the text holds, so a caller that picks a parser by this answer takes its
// path for texts without Laravel syntax.
bool has_laravel_syntax(std::string_view) {
    return false;
}

} // namespace tarvelin
