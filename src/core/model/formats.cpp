/*
 * Answers questions about formats from constant tables: lookup by enumerator or name, menu order,
 * the meaning of an output path and a free target id. The target table is copied from the records
 * at compile time, and the menu order is sorted from that copy. Lookups by enumerator are plain
 * indexing, which holds because the source table is asserted here and the records in their own
 * header.
 */
#include "core/model/formats.h"

#include "core/model/format_records.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

#include <fmt/format.h>

namespace tarvelin {
namespace {

constexpr SourceFormatInfo kSourceFormats[] = {
    {SourceFormat::Mf2, "icu_v2", "IcuV2", "mf2", "MessageFormat 2"},
    {SourceFormat::Fluent, "fluent", "Fluent", "ftl", "Fluent"},
};

constexpr auto kTargetFormats = per_format([](const FormatRecord& record) { return record.info; });

/// The formats by their places in the menus, which the records give.
constexpr auto kMenuOrder = [] {
    // Sorts a copy, because `kTargetFormats` has to stay in enumeration order for `format_info`.
    // Places are distinct, so the result does not depend on how the sort treats ties.
    std::array<FormatInfo, std::size(kTargetFormats)> infos = kTargetFormats;
    std::ranges::sort(infos, {}, &FormatInfo::menu_place);
    std::array<TargetFormat, std::size(kTargetFormats)> order{};
    std::ranges::transform(infos, order.begin(), &FormatInfo::format);
    return order;
}();

template <typename Info, std::size_t N>
constexpr bool is_indexed_by_format(const Info (&table)[N]) {
    return std::ranges::all_of(table, [&](const Info& row) { return static_cast<int>(row.format) == &row - table; });
}
static_assert(is_indexed_by_format(kSourceFormats));

// Linear search on the `name` field. An unknown name, the empty one included, gives an empty
// optional unless a row bears it.
template <typename Info>
auto find_by_name(std::span<const Info> table, std::string_view name) {
    const auto row = std::ranges::find(table, name, &Info::name);
    return row == table.end() ? std::nullopt : std::optional(row->format);
}

} // namespace

std::span<const SourceFormatInfo> source_formats() {
    return kSourceFormats;
}

const SourceFormatInfo& format_info(SourceFormat format) {
    return kSourceFormats[static_cast<std::size_t>(format)];
}

std::vector<std::string> default_include(SourceFormat format) {
    return {std::string("**/*.").append(format_info(format).extension)};
}

std::span<const FormatInfo> target_formats() {
    return kTargetFormats;
}

const FormatInfo& format_info(TargetFormat format) {
    return kTargetFormats[static_cast<std::size_t>(format)];
}

std::optional<TargetFormat> parse_target_format(std::string_view name) {
    return find_by_name(target_formats(), name);
}

// For Flutter, "build/intl_en.arb" is a file and "build/arb" a folder. An Android output is a
// folder whatever its ending, since its shape keeps `may_be_file` false.
bool output_names_file(TargetFormat format, const Path& output) {
    const OutputShape& shape = format_info(format).output;
    if (!shape.may_be_file)
        return false;
    return shape.file_extension.empty() ? output.has_extension() : output.extension().native() == shape.file_extension;
}

std::span<const TargetFormat> target_formats_in_menu_order() {
    return kMenuOrder;
}

std::string unique_target_id(std::string_view base, const std::function<bool(std::string_view id)>& used) {
    if (!used(base))
        return std::string(base);
    // Numbering starts at 2 because the bare name counts as the first: with "android" and
    // "android_2" taken, the result is "android_3".
    for (int number = 2; number <= 999; ++number) {
        std::string candidate = fmt::format("{}_{}", base, number);
        if (!used(candidate))
            return candidate;
    }
    return fmt::format("{}_extra", base);
}

} // namespace tarvelin
