/*
 * Turns error and warning counts into a status, and a status into its translated label.
 */
#include "gui/model/compile_status.h"

#include "gui/i18n/i18n.h"

namespace tarvelin {

CompileStatus CompileStatus::from_counts(std::size_t errors, std::size_t warnings) {
    // Errors hide warnings: 2 errors and 5 warnings give `Errors` with a count of 2.
    if (errors > 0)
        return {Errors, errors};
    if (warnings > 0)
        return {Warnings, warnings};
    return {UpToDate};
}

std::string CompileStatus::label() const {
    // Indexed by `kind`, so the order must follow `Kind`: `Errors` is 6 and picks the last id.
    constexpr std::string_view kLabelIds[] = {"status-no-project", "status-needs-setup", "status-up-to-date",
                                              "status-building",   "status-compiling",   "status-warnings",
                                              "status-errors"};
    return tf(kLabelIds[kind], {{"count", count}});
}

} // namespace tarvelin
