/*
 * Looks up interface texts in one English catalogue compiled into the program, which the first
 * lookup parses and later ones share.
 */
#include "gui/i18n/i18n.h"

#include "base/log.h"
#include "base/text.h"

#include <cstdlib>

namespace tarvelin {
namespace {

constexpr std::string_view kCatalogue =
#include "en.ftl.inc"
    ;

// A catalogue that fails to parse is logged and ends the process at that first lookup, so callers
// have no error to handle.
FluentLocalizer load_catalogue() {
    auto loaded = FluentLocalizer::from_ftl("en", kCatalogue);
    if (!loaded) {
        log_error("generated Fluent bundle en.ftl must be valid: {}", loaded.error());
        std::abort();
    }
    return std::move(*loaded);
}

const FluentLocalizer& localizer() {
    // Never destroyed: background threads may still ask for a text while the process exits.
    static const auto* instance = new FluentLocalizer(load_catalogue());
    return *instance;
}

} // namespace

std::string t(std::string_view id) {
    return localizer().text(id);
}

std::string tf(std::string_view id, const MessageArgs& args) {
    return localizer().format(id, args);
}

std::string source_format_label(SourceFormat format) {
    // Message ids take hyphens where format names have underscores: a name `a_b` looks up
    // `source-format-a-b`.
    return t("source-format-" + replace_all(format_info(format).name, "_", "-"));
}

std::string target_format_label(TargetFormat format) {
    return t("target-format-" + replace_all(format_info(format).name, "_", "-"));
}

} // namespace tarvelin
