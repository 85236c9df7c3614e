#pragma once

#include "base/result.h"

#include <compare>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// A parsed locale tag, its subtags in canonical case. Made by `parse_langid`; the default is "und".
class LanguageId {
public:
    const std::string& language() const { return language_; }
    /// Empty when the tag has none.
    const std::string& script() const { return script_; }
    /// Empty when the tag has none.
    const std::string& region() const { return region_; }
    const std::vector<std::string>& variants() const { return variants_; }

    /// The display form, such as "sr-Latn-RS": the text used in file names, map keys and diagnostics.
    const std::string& tag() const { return tag_; }
    /// As BCP 47 writes it: the display form, but with a variant read from ICU's "u-va-" written so again
    /// ("en-US-u-va-posix"), since BCP 47 has no room for it as a variant.
    std::string bcp47() const;

    bool operator==(const LanguageId& other) const { return tag_ == other.tag_; }
    std::strong_ordering operator<=>(const LanguageId& other) const { return tag_ <=> other.tag_; }

private:
    friend Result<LanguageId> parse_langid(std::string_view text);

    std::string language_ = "und";
    std::string script_;
    std::string region_;
    std::vector<std::string> variants_;
    std::string tag_ = "und";
    /// Whether the last variant came as "u-va-".
    bool extension_variant_ = false;
};

/// Parses a Unicode language identifier: "-" or "_" between subtags, any letter case, no trimming, and no extensions
/// but ICU's "u-va-" for a variant ("en-US-u-va-posix" is "en-US-posix", as ICU's en_US_POSIX).
/// Only the shape is checked; `parse_and_canonicalize_bcp47` also asks the subtag registry, and gives its value.
Result<LanguageId> parse_langid(std::string_view text);

} // namespace tarvelin

template <>
struct std::hash<tarvelin::LanguageId> {
    std::size_t operator()(const tarvelin::LanguageId& id) const noexcept { return hash<string>{}(id.tag()); }
};
