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

static_assert(std::size(kFormatRecords) == kTargetFormatCount, "every format has exactly one record");
static_assert(std::ranges::all_of(kFormatRecords,
                                  [](const FormatRecord& record) {
                                      return static_cast<std::ptrdiff_t>(record.info.format) ==
                                             &record - kFormatRecords;
                                  }),
              "the records follow the order of the enumeration");
// GCC's undefined-behaviour sanitizer takes no function's address for a constant it may compare, so the builds with it
// leave this check to the others.
#ifndef TARVELIN_SANITIZE_UNDEFINED
static_assert(std::ranges::all_of(kFormatRecords,
                                  [](const FormatRecord& record) {
                                      return (record.write != nullptr) + (record.write_locales != nullptr) +
                                                 (record.write_gathered != nullptr) ==
                                             1;
                                  }),
              "every format has exactly one writer");
#endif

/// One value of every record, indexed by format. Called in a constant expression, it takes from the records only what
/// it returns.
template <typename Field>
constexpr auto per_format(Field field) {
    std::array<decltype(field(kFormatRecords[0])), kTargetFormatCount> values{};
    for (std::size_t index = 0; index < values.size(); ++index)
        values[index] = field(kFormatRecords[index]);
    return values;
}

} // namespace tarvelin
