#include "core/emitters/plural_forms.h"

#include <algorithm>
#include <unordered_map>

namespace tarvelin {
namespace {

constexpr std::string_view kOther[] = {"other"};
constexpr std::string_view kOneOther[] = {"one", "other"};
constexpr std::string_view kOneOtherOther[] = {"one", "other", "other"};
constexpr std::string_view kOneOtherZero[] = {"one", "other", "zero"};
constexpr std::string_view kOneTwoOther[] = {"one", "two", "other"};
constexpr std::string_view kOneFewOther[] = {"one", "few", "other"};
constexpr std::string_view kOneFewMany[] = {"one", "few", "many"};
constexpr std::string_view kOneTwoFewOther[] = {"one", "two", "few", "other"};
constexpr std::string_view kOneFewManyOther[] = {"one", "few", "many", "other"};
constexpr std::string_view kAllButZero[] = {"one", "two", "few", "many", "other"};
constexpr std::string_view kAllButTwo[] = {"zero", "one", "few", "many", "other"};
constexpr std::string_view kAll[] = {"zero", "one", "two", "few", "many", "other"};

constexpr std::string_view kOneForm = "0";
constexpr std::string_view kNotOne = "(n != 1)";
constexpr std::string_view kAboveOne = "(n > 1)";
constexpr std::string_view kNotEndingInOne = "(n%10!=1 || n%100==11)";
constexpr std::string_view kEastSlavic =
    "(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<12 || n%100>14) ? 1 : 2)";

constexpr PluralForms kDefaultForms{kOneOther, kOneOther, kNotOne};

struct Row {
    /// Language subtags, each followed by a blank.
    std::string_view languages;
    PluralForms forms;
};

// The formulas follow CLDR for whole numbers. Qt's rules are older, so its slots differ here and there.
constexpr Row kRows[] = {
    {"bo dz id ja jv ko ms my th vi yo zh ", {kOther, kOther, kOneForm}},
    {"ig km lo ", {kOneOther, kOther, kOneForm}},
    {"hu tr ", {kOther, kOneOther, kNotOne}},
    {"fa ", {kOther, kOneOther, kAboveOne}},
    {"am as bn fr gu hi hy kn pa pt si zu ", {kOneOther, kOneOther, kAboveOne}},
    {"fil tl ", {kOneOther, kOneOther, "(n%10==4 || n%10==6 || n%10==9)"}},
    {"is ", {kOneOther, kOneOther, kNotEndingInOne}},
    {"mk ", {kOneOtherOther, kOneOther, kNotEndingInOne}},
    {"he ", {kOneOther, kOneTwoOther, "(n==1 ? 0 : n==2 ? 1 : 2)"}},
    {"be ru uk ", {kOneFewMany, kOneFewMany, kEastSlavic}},
    {"bs hr sr ", {kOneFewMany, kOneFewOther, kEastSlavic}},
    {"pl ", {kOneFewMany, kOneFewMany, "(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<12 || n%100>14) ? 1 : 2)"}},
    {"cs sk ", {kOneFewOther, kOneFewOther, "(n==1 ? 0 : n>=2 && n<=4 ? 1 : 2)"}},
    {"lt ", {kOneFewOther, kOneFewOther, "(n%10==1 && n%100!=11 ? 0 : n%10>=2 && (n%100<11 || n%100>19) ? 1 : 2)"}},
    {"mo ro ", {kOneFewOther, kOneFewOther, "(n==1 ? 0 : n==0 || (n%100>=1 && n%100<=19) ? 1 : 2)"}},
    {"lv ", {kOneOtherZero, kOneOtherZero, "(n%10==1 && n%100!=11 ? 0 : n%10==0 || (n%100>=11 && n%100<=19) ? 2 : 1)"}},
    {"sl ", {kOneTwoFewOther, kOneTwoFewOther, "(n%100==1 ? 0 : n%100==2 ? 1 : n%100==3 || n%100==4 ? 2 : 3)"}},
    {"gd ", {kOneTwoFewOther, kOneTwoFewOther, "(n==1 || n==11 ? 0 : n==2 || n==12 ? 1 : n>=3 && n<=19 ? 2 : 3)"}},
    {"mt ",
     {kOneFewManyOther, kAllButZero,
      "(n==1 ? 0 : n==2 ? 1 : n==0 || (n%100>=3 && n%100<=10) ? 2 : n%100>=11 && n%100<=19 ? 3 : 4)"}},
    {"ga ", {kOneTwoOther, kAllButZero, "(n==1 ? 0 : n==2 ? 1 : n>=3 && n<=6 ? 2 : n>=7 && n<=10 ? 3 : 4)"}},
    {"cy ", {kAllButTwo, kAll, "(n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n==3 ? 3 : n==6 ? 4 : 5)"}},
    {"ar ", {kAll, kAll, "(n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5)"}},
};

std::unordered_map<std::string_view, const PluralForms*> index_rows() {
    std::unordered_map<std::string_view, const PluralForms*> index;
    for (const Row& row : kRows) {
        for (std::string_view rest = row.languages; !rest.empty(); rest.remove_prefix(rest.find(' ') + 1))
            index.emplace(rest.substr(0, rest.find(' ')), &row.forms);
    }
    return index;
}

const PluralForms& language_forms(std::string_view language) {
    static const auto kIndex = index_rows();
    const auto found = kIndex.find(language);
    return found == kIndex.end() ? kDefaultForms : *found->second;
}

} // namespace

const PluralForms& plural_forms(const LanguageId& locale) {
    // Brazilian Portuguese counts 0 as singular; that of Portugal does not.
    if (locale.language() == "pt" && locale.region() == "PT")
        return kDefaultForms;
    return language_forms(locale.language());
}

std::vector<const SelectVariant*> fill_plural_slots(const Select& plural, PluralSlots categories) {
    std::vector<const SelectVariant*> variants;
    for (const std::string_view slot : categories)
        variants.push_back(category_variant(plural, slot));
    return variants;
}

PluralSlots plural_slots_for_count(const LanguageId& locale, std::size_t count) {
    const PluralForms& forms = plural_forms(locale);
    for (const PluralSlots slots :
         {forms.gettext_slots, forms.qt_slots, PluralSlots(kOther), PluralSlots(kOneOther), PluralSlots(kAll)}) {
        if (slots.size() == count)
            return slots;
    }
    return {};
}

} // namespace tarvelin
