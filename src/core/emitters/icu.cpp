#include "base/ordered_map.h"
#include "core/emitters/icu_v1_printer.h"
#include "core/emitters/json_file.h"
#include "core/emitters/mf2_printer.h"
#include "core/emitters/writers.h"

#include <algorithm>

namespace tarvelin {
namespace {

constexpr std::string_view kAttributeSeparator = ".";

/// Adds the file of the entries' members, each printed apart. An object holds a name once: a key given again, as an
/// attribute flattened beside a message of its name, keeps its first place and takes its last text, and so does the
/// header beside a message of its name.
void add_icu_file(const TargetOutput& output, LocaleOutput& locale, const PrintedItems<std::string>& members) {
    const std::string path = locale.tag() + ".json";
    const std::string header = json_file_header(output);
    const EntryContexts entries = locale.entries();
    const bool names_header =
        std::ranges::any_of(entries, [](const EntryContext& entry) { return entry.file_key() == kJsonFileHeaderName; });
    if (!names_header && !keys_may_repeat(entries, kAttributeSeparator)) {
        add_json_file(locale, path, header, members);
        return;
    }

    OrderedMap<std::string_view, const std::string*> last{{kJsonFileHeaderName, &header}};
    for (std::size_t i = 0; i < entries.size(); ++i)
        last.insert_or_assign(entries[i].file_key(), &members[i]);
    std::vector<std::string> ordered;
    ordered.reserve(last.size());
    for (const auto& [name, printed] : last)
        ordered.push_back(*printed);
    locale.add_file(path, json_file_text(ordered.front(), std::span(ordered).subspan(1)));
}

} // namespace

TargetCompileResult emit_icu_common(const ProjectCatalog& catalog, const TargetConfig& target,
                                    const LocaleSelection& only) {
    const bool mf2 = target.format == TargetFormat::Mf2;
    TargetOutput output(catalog, target, only, kAttributeSeparator);
    return output.write_locales([&](LocaleOutput& locale) {
        const PrintedItems<std::string>& members = locale.print_entries([&](const EntryContext& entry) {
            warn_comment_omitted(entry);
            std::string member;
            append_json_file_member(member, entry.file_key(),
                                    mf2 ? format_mf2_pattern(entry) : format_icu_v1_pattern(entry));
            return member;
        });
        add_icu_file(output, locale, members);
    });
}

} // namespace tarvelin
