/*
 * Writes one resources.resjson per locale, in a folder named by the locale's tag. The file is a
 * flat object of strings, with selects reduced to their default text by
 * reduce_first_select_or_numbers.
 */
#include "core/emitters/flat.h"
#include "core/emitters/json_file.h"
#include "core/emitters/members.h"
#include "core/emitters/writers.h"

namespace tarvelin {

TargetCompileResult emit_windows_resjson(const ProjectCatalog& catalog, const TargetConfig& target) {
    TargetOutput output(catalog, target);
    return output.write_locales([&](LocaleOutput& locale) {
        // Texts and comments share one set of names, since a message keyed "_a.comment" would want
        // the same member as the comment of "a".
        EntryMembers<std::string> members;
        for (const EntryContext& entry : locale.entries()) {
            members.insert(entry.file_key(), render_named_pattern(reduce_first_select_or_numbers(entry), entry), entry);
            // Windows reads a resource's comment from a member named after it.
            if (const std::string_view comment = entry.trimmed_comment(); !comment.empty())
                members.insert("_" + entry.file_key() + ".comment", std::string(comment), entry);
        }
        JsonObject root{{"_tarvelin.comment", output.header()}};
        for (const auto& [name, member] : members)
            root[name] = member.value;
        locale.add_file(locale.tag() + "/resources.resjson", json_file_text(std::move(root)));
    });
}

} // namespace tarvelin
