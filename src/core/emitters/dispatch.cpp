#include "core/emitters/dispatch.h"

#include "core/emitters/writers.h"

namespace tarvelin {
namespace {

constexpr auto kWriters = per_format([](const FormatRecord& record) { return record.write; });

} // namespace

Result<TargetCompileResult> compile_target(const ProjectCatalog& catalog, const TargetConfig& target) {
    return kWriters[static_cast<std::size_t>(target.format)](catalog, target);
}

} // namespace tarvelin
