/*
 * Loads the selections into stems and builds, for each key that several stems share, a report with
 * one candidate per stem. While the candidates are filled, hashes of their texts are gathered by
 * locale, and these decide at the end whether the key conflicts. Keys whose stems count as
 * namespaces get no report, so they are in neither the conflicting nor the identical count.
 */
#include "core/importers/duplicates.h"

#include "core/importers/loading.h"
#include "core/model/bcp47.h"
#include "core/status/fingerprint.h"
#include "core/status/pattern_text.h"

#include <algorithm>
#include <map>
#include <set>

namespace tarvelin {

std::size_t ImportDuplicateAnalysis::conflicting_count() const {
    return static_cast<std::size_t>(std::ranges::count(reports, true, &DuplicateKeyReport::conflicting));
}

Result<ImportDuplicateAnalysis> analyze_import_duplicates(const std::vector<ImportSelection>& selections,
                                                          std::string_view source_locale, SourceFormat source_format) {
    TRY_ASSIGN(const LanguageId source, parse_and_canonicalize_bcp47(source_locale));
    const std::string canonical = source.bcp47();
    TRY_ASSIGN(const LoadedStems loaded, load_stems_from_selections(selections, canonical, source_format));

    ImportDuplicateAnalysis analysis;
    const std::set<TargetFormat> namespaced = formats_read_as_namespaces(loaded);
    for (auto& [key, stems] : keys_of_several_stems(loaded)) {
        // The import keeps each namespace's own, as the app asks for it.
        if (stems_are_namespaces(loaded, namespaced, stems))
            continue;
        DuplicateKeyReport report{.key = key};
        // Outlives the loop over stems, since texts are compared across stems but only within one
        // locale.
        std::map<std::string, std::set<std::uint64_t>> hashes_by_locale;
        for (const std::string& stem : stems) {
            const StemSource& origin = loaded.stem_sources.at(stem);
            DuplicateKeyCandidate candidate{.stem = stem, .path = origin.path, .format = origin.format};
            const StemLocales& locales = loaded.resources.at(stem);
            const auto preview_of = [&](const KeyDefinition& definition) {
                return definition.value ? preview_pattern(*definition.value, source_format) : std::string();
            };
            if (const auto* resource = find_value(locales.resources(), source))
                if (const auto definition = find_key_definition(*resource, key, source_format)) {
                    candidate.preview = preview_of(*definition);
                    candidate.comment = definition->message->comment;
                }
            for (const auto& [locale, resource] : locales.resources()) {
                const auto definition = find_key_definition(resource, key, source_format);
                if (!definition)
                    continue;
                candidate.locales.push_back(locale.tag());
                // A definition without a value counts as 0: two such agree, while one beside a
                // real text normally conflicts.
                hashes_by_locale[locale.tag()].insert(definition->value ? hash_pattern(*definition->value) : 0);
                // Reached when the source locale lacks the key or previews as nothing. The comment
                // is replaced too, so that both come from one definition.
                if (candidate.preview.empty()) {
                    candidate.preview = preview_of(*definition);
                    candidate.comment = definition->message->comment;
                }
            }
            report.candidates.push_back(std::move(candidate));
        }
        // With "Save" and "Store" for en in two stems, en's set holds two hashes and the key
        // conflicts. If one stem has only en and the other only de, each set holds one and it does
        // not.
        report.conflicting =
            std::ranges::any_of(hashes_by_locale, [](const auto& entry) { return entry.second.size() > 1; });
        analysis.reports.push_back(std::move(report));
    }
    // Under std::greater true comes before false; stability keeps the order found within each
    // group.
    std::ranges::stable_sort(analysis.reports, std::greater<>(), &DuplicateKeyReport::conflicting);
    return analysis;
}

} // namespace tarvelin
