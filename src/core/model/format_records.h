/*
 * Gathers the constant records of the per-format headers into one compile-time table, checks it,
 * and lets other code pull one value per format out of it. Position is the key: an enumerator's
 * value is the index of its record, so this list and `TargetFormat` have to change together. The
 * static assertions turn a missing, misplaced or conflicting record into a build error, which lets
 * lookups index the results directly. `per_format` relies on those checks when it fills an array
 * from the table.
 */
#pragma once

#include "core/model/formats/android.h"
#include "core/model/formats/apple_strings.h"
#include "core/model/formats/apple_xcloc.h"
#include "core/model/formats/apple_xcstrings.h"
#include "core/model/formats/chrome.h"
#include "core/model/formats/fluent.h"
#include "core/model/formats/flutter.h"
#include "core/model/formats/gettext.h"
#include "core/model/formats/go_i18n.h"
#include "core/model/formats/i18next.h"
#include "core/model/formats/icu.h"
#include "core/model/formats/java_properties.h"
#include "core/model/formats/mozilla_dtd.h"
#include "core/model/formats/next_intl.h"
#include "core/model/formats/php.h"
#include "core/model/formats/qt_ts.h"
#include "core/model/formats/resjson.h"
#include "core/model/formats/resx.h"
#include "core/model/formats/rust_keys.h"
#include "core/model/formats/tabular.h"
#include "core/model/formats/vue_i18n.h"
#include "core/model/formats/web_formats.h"
#include "core/model/formats/windows_rc.h"
#include "core/model/formats/wix.h"
#include "core/model/formats/xaml.h"
#include "core/model/formats/xliff.h"
#include "core/model/formats/yaml.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

namespace tarvelin {

/// Every format's record, in the order of the enumeration.
inline constexpr FormatRecord kFormatRecords[] = {
    kFluentRecord,
    kRustKeysRecord,
    kAppleXcstringsRecord,
    kAppleStringsRecord,
    kAppleXclocRecord,
    kApplePlistRecord,
    kAndroidXmlRecord,
    kFlutterArbRecord,
    kCsvRecord,
    kTsvRecord,
    kIcuV1Record,
    kMf2Record,
    kI18nextRecord,
    kNextIntlRecord,
    kGettextPoRecord,
    kXliffV1Record,
    kXliffV2Record,
    kXliffV21Record,
    kXliffV22Record,
    kQtTsIdRecord,
    kQtTsContextRecord,
    kWindowsResjsonRecord,
    kWindowsRcRecord,
    kWixWxlRecord,
    kWpfXamlRecord,
    kDotnetResxRecord,
    kWindowsReswRecord,
    kMozillaDtdRecord,
    kGoI18nJsonRecord,
    kGoI18nTomlRecord,
    kComposeResourcesRecord,
    kVueI18nJsonRecord,
    kVueI18nYamlRecord,
    kJavaPropertiesRecord,
    kYamlRecord,
    kRubyI18nRecord,
    kPhpArrayRecord,
    kLaravelJsonRecord,
    kGettextPotRecord,
    kTomlRecord,
    kChromeJsonRecord,
    kReactIntlJsonRecord,
    kAngularTranslateJsonRecord,
    kNetteNeonRecord,
};

// The array takes its size from its initialisers, so a forgotten or surplus entry shows here. The
// count is the last enumerator's value plus one, so a format appended after `NetteNeon` has to
// move `kTargetFormatCount` too.
static_assert(std::size(kFormatRecords) == kTargetFormatCount, "every format has exactly one record");
static_assert(std::ranges::all_of(kFormatRecords,
                                  [](const FormatRecord& record) {
                                      // The lambda has to take the record by reference, since
                                      // subtracting the table's start gives an index only for the
                                      // element itself, not for a copy. `kAppleStringsRecord`, for
                                      // example, sits at index 3, and `AppleStrings` is 3.
                                      return static_cast<std::ptrdiff_t>(record.info.format) ==
                                             &record - kFormatRecords;
                                  }),
              "the records follow the order of the enumeration");
// Both fields have empty defaults in `FormatInfo`, so a record that left them out would otherwise
// compile.
static_assert(std::ranges::all_of(kFormatRecords,
                                  [](const FormatRecord& record) {
                                      return record.info.highlight.has_value() && !record.info.family.empty();
                                  }),
              "every record names the language its files are coloured in and its family in the tree");
static_assert(std::ranges::all_of(kFormatRecords,
                                  [](const FormatRecord& record) {
                                      // A record that sets no place keeps the default 0 and fails
                                      // the first test. The count includes the record itself, so 1
                                      // means unshared; two records at 50 would each count 2.
                                      return record.info.menu_place > 0 &&
                                             std::ranges::count(
                                                 kFormatRecords, record.info.menu_place,
                                                 [](const FormatRecord& other) { return other.info.menu_place; }) == 1;
                                  }),
              "every record has a place of its own in the menus");
// GCC's undefined-behaviour sanitizer takes no function's address for a constant it may compare, so the builds with it
// leave these checks to the others.
#ifndef TARVELIN_SANITIZE_UNDEFINED
static_assert(std::ranges::all_of(kFormatRecords,
                                  [](const FormatRecord& record) {
                                      // Each comparison adds 0 or 1, so a record with no writer
                                      // sums to 0 and one with two writers to 2, and both fail.
                                      return (record.write != nullptr) + (record.write_locales != nullptr) +
                                                 (record.write_gathered != nullptr) ==
                                             1;
                                  }),
              "every format has exactly one writer");
static_assert(std::ranges::all_of(kFormatRecords,
                                  [](const FormatRecord& record) {
                                      const auto asked_at = [&](const FormatRecord& other) {
                                          return other.scan.sniff_json &&
                                                 other.scan.json_order == record.scan.json_order;
                                      };
                                      // The Chrome record passes with a rule and place 4, which no
                                      // other rule may take; the Android record has no rule and
                                      // must stay at 0.
                                      return record.scan.sniff_json
                                                 ? record.scan.json_order > 0 &&
                                                       std::ranges::count_if(kFormatRecords, asked_at) == 1
                                                 : record.scan.json_order == 0;
                                  }),
              "every format with a JSON rule, and no other, has a place of its own among them");
#endif

/// Whether the space-separated lists of `scan.extensions` name no extension twice, in one record or in two.
constexpr bool extensions_are_unique() {
    // Room for 176 names, four for each of the 44 formats. A full array makes the check return
    // false instead of writing past the end.
    std::array<std::string_view, 4 * kTargetFormatCount> seen{};
    std::size_t count = 0;
    for (const FormatRecord& record : kFormatRecords) {
        std::string_view rest = record.scan.extensions;
        while (!rest.empty()) {
            const std::size_t space = rest.find(' ');
            const std::string_view extension = rest.substr(0, space);
            // Without the test for `npos`, adding 1 would wrap to 0 and the last word would be
            // read again, then refused as a duplicate. "strings stringsdict" gives "strings", then
            // "stringsdict", then an empty rest that ends the loop.
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
            // An empty word comes from a leading or doubled space. Several formats write `.json`
            // files, so that extension cannot settle the format; `sniff_json` rules serve there.
            if (extension.empty() || extension == "json" || count == seen.size() ||
                std::ranges::find(seen.begin(), seen.begin() + count, extension) != seen.begin() + count)
                return false;
            seen[count++] = extension;
        }
    }
    return true;
}

static_assert(extensions_are_unique(), "one record names each extension, and none names plain JSON");

/// One value of every record, indexed by format. Called in a constant expression, it takes from the records only what
/// it returns.
template <typename Field>
constexpr auto per_format(Field field) {
    // The element type is whatever `field` returns, so it has to return by value, and the type
    // must be default-constructible and assignable in a constant expression.
    std::array<decltype(field(kFormatRecords[0])), kTargetFormatCount> values{};
    for (std::size_t index = 0; index < values.size(); ++index)
        values[index] = field(kFormatRecords[index]);
    return values;
}

} // namespace tarvelin
