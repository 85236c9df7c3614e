#include "core/emitters/dispatch.h"

#include "core/emitters/writers.h"

#include <algorithm>

namespace tarvelin {
namespace {

struct Writer {
    TargetFormat format;
    TargetCompileResult (*emit)(const ProjectCatalog& catalog, const TargetConfig& target);
};

constexpr Writer kWriters[] = {
    {TargetFormat::Fluent, emit_fluent},
    {TargetFormat::IcuV1, emit_icu_common},
    {TargetFormat::IcuV2, emit_icu_common},
};

} // namespace

Result<TargetCompileResult> compile_target(const ProjectCatalog& catalog, const TargetConfig& target) {
    const Writer* writer = std::ranges::find(kWriters, target.format, &Writer::format);
    if (writer == std::end(kWriters))
        return fail(TarvelinError::invalid_config(fmt::format("no writer for {}", display_label(target.format))));
    return writer->emit(catalog, target);
}

} // namespace tarvelin
