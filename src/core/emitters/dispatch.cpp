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
    {TargetFormat::AndroidXml, emit_android_xml},
    {TargetFormat::ApplePlist, emit_apple_plist},
    {TargetFormat::AppleStrings, emit_apple_strings},
    {TargetFormat::AppleXcloc, emit_apple_xcloc},
    {TargetFormat::AppleXcstrings, emit_apple_xcstrings},
    {TargetFormat::ComposeResources, emit_android_xml},
    {TargetFormat::DotnetResx, emit_resx_common},
    {TargetFormat::QtTsContext, emit_qt_ts},
    {TargetFormat::QtTsId, emit_qt_ts},
    {TargetFormat::WindowsResw, emit_resx_common},
    {TargetFormat::WixWxl, emit_wix_wxl},
    {TargetFormat::WpfXaml, emit_wpf_xaml},
    {TargetFormat::XliffV1, emit_xliff},
    {TargetFormat::XliffV2, emit_xliff},
    {TargetFormat::XliffV21, emit_xliff},
    {TargetFormat::XliffV22, emit_xliff},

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
