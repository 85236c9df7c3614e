#include "core/emitters/icu_v1_printer.h"
#include "core/emitters/json_file.h"
#include "core/emitters/mf2_printer.h"
#include "core/emitters/writers.h"

namespace tarvelin {

TargetCompileResult emit_icu_common(const ProjectCatalog& catalog, const TargetConfig& target,
                                    const LocaleSelection& only) {
    const bool mf2 = target.format == TargetFormat::Mf2;
    TargetOutput output(catalog, target, only);
    return output.write_locales([&](LocaleOutput& locale) {
        JsonObject messages = start_json_file(output);
        for (const EntryContext& entry : locale.entries()) {
            warn_comment_omitted(entry);
            messages[entry.key()] = mf2 ? format_mf2_pattern(entry) : format_icu_v1_pattern(entry);
        }
        locale.add_file(locale.tag() + ".json", json_file_text(std::move(messages)));
    });
}

} // namespace tarvelin
