/*
 * Picks the writer for a target's format out of a table built at compile time and hands it the
 * catalog, for a full build or for chosen locales. Results of the per-locale and gathering writers
 * pass through `printed`, which has their files printed whole when asked; those of the
 * whole-target writer are returned as they come.
 */
#include "core/emitters/dispatch.h"

#include "core/emitters/writers.h"

#include <algorithm>

namespace tarvelin {
namespace {

struct Writers {
    TargetWriter whole;
    LocaleWriter locales;
    GatheringWriter gathered;
};

constexpr auto kWriters = per_format([](const FormatRecord& record) {
    return Writers{record.write, record.write_locales, record.write_gathered};
});

// Indexes by the enum's numeric value with no bounds check, so `format` has to be a real
// enumerator.
const Writers& writers_of(TargetFormat format) {
    return kWriters[static_cast<std::size_t>(format)];
}

/// A writer's result, its files printed whole unless `printing` lets them be printed where they go.
TargetCompileResult printed(TargetCompileResult result, Printing printing) {
    if (printing == Printing::Whole)
        std::ranges::for_each(result.files, &CompiledFile::print_whole);
    return result;
}

} // namespace

Result<TargetCompileResult> compile_target(const ProjectCatalog& catalog, const TargetConfig& target,
                                           Printing printing) {
    const Writers& writers = writers_of(target.format);
    if (writers.locales)
        return printed(writers.locales(catalog, target, {}), printing);
    if (writers.gathered)
        return printed(writers.gathered(catalog, target, {}), printing);
    // Reached when the other two are null, and called untested: a format needs at least one of the
    // three.
    return writers.whole(catalog, target);
}

bool writes_locales_apart(TargetFormat format) {
    return writers_of(format).whole == nullptr;
}

Result<TargetCompileResult> compile_target_locales(const ProjectCatalog& catalog, const TargetConfig& target,
                                                   const LocaleMask& only, const TargetCompileResult& before,
                                                   Printing printing, const EntryPrints* prints,
                                                   const MessageEdits* edits) {
    const Writers& writers = writers_of(target.format);
    if (writers.gathered) {
        // The selection borrows `before`, `prints` and `edits` by pointer, so they have to outlive
        // the writer's call.
        const LocaleSelection selection{.written = only, .before = &before, .prints = prints, .edits = edits};
        return printed(writers.gathered(catalog, target, selection), printing);
    }
    if (writers.locales) {
        // The keys are those of the build before, so a locale kept that brought none of its own then brings none now
        // and need not be listed.
        LocaleMask listed;
        // Taken over only when both masks cover equally many locales: with a size of 3 before and
        // 4 in `only`, `listed` stays empty.
        if (before.split && before.split->adds_keys.size() == only.size())
            listed = before.split->adds_keys;
        return printed(
            writers.locales(catalog, target, LocaleSelection{only, std::move(listed), &before, prints, edits}),
            printing);
    }
    return writers.whole(catalog, target);
}

} // namespace tarvelin
