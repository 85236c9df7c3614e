#include "core/emitters/plural_forms.h"

#include "base/text.h"
#include "core/status/integer_plurals.h"
#include "core/status/plural_category.h"

#include <fmt/format.h>
#include <unicode/locid.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace tarvelin {
namespace {

constexpr std::string_view kOther[] = {"other"};
constexpr std::string_view kOne[] = {"one"};
constexpr std::string_view kOneOne[] = {"one", "one"};
constexpr std::string_view kOtherOther[] = {"other", "other"};
constexpr std::string_view kOtherOtherOther[] = {"other", "other", "other"};
constexpr std::string_view kWelsh[] = {"zero", "one", "other", "many", "other"};
constexpr std::string_view kOneOther[] = {"one", "other"};
constexpr std::string_view kOneOtherOther[] = {"one", "other", "other"};
constexpr std::string_view kOneOtherZero[] = {"one", "other", "zero"};
constexpr std::string_view kOneTwoOther[] = {"one", "two", "other"};
constexpr std::string_view kOneFewOther[] = {"one", "few", "other"};
constexpr std::string_view kOneFewMany[] = {"one", "few", "many"};
constexpr std::string_view kOneTwoFewOther[] = {"one", "two", "few", "other"};
constexpr std::string_view kOneFewManyOther[] = {"one", "few", "many", "other"};
constexpr std::string_view kAll[] = {"zero", "one", "two", "few", "many", "other"};

/// The language subtags whose forms Qt's rules number, each followed by a blank, and the category that each form
/// shows: of the counts that Qt gives the form, the one most of them have in CLDR. The table holds every language
/// that QLocale knows: lrelease gives those of the last row one form, as it does to a language it does not know.
/// A few languages that lrelease numbers otherwise have no locale in QLocale, `kQtLanguagesWithoutLocale`.
struct QtRow {
    std::string_view languages;
    PluralSlots slots;
};

constexpr QtRow kQtRows[] = {
    {"af am as az bg bn ca da de el en eo es et eu fi fo fr fur fy gl gu ha he hi hy ia is it ka kk kl kn ks ku kw "
     "ky lb ln mg ml mn mr nb ne nl nn nso or pa ps pt rm sd si sn so sq ss st sv sw ta te ti tk tn ts ug ur uz vo "
     "wa xh yi zu ",
     kOneOther},
    {"aa ab ay ba br co ie km la lo oc qu rn rw tg to wo ", kOtherOther},
    {"ik mi sa sm ", kOtherOtherOther},
    {"ceb ", kOne},
    {"fil ", kOneOne},
    {"bs cs hr lt ro sk sr ", kOneFewOther},
    {"be pl ru uk ", kOneFewMany},
    {"ga gv iu se ", kOneTwoOther},
    {"gd sl ", kOneTwoFewOther},
    {"lv ", kOneOtherZero},
    {"dv mk ", kOneOtherOther},
    {"mt ", kOneFewManyOther},
    {"cy ", kWelsh},
    {"ar ", kAll},
    {"agq ak an arn asa ast bas bem bez bgn blt bm bo brx bss byn cch ccp ce cgg chr cic ckb cu cv dav dje doi "
     "dsb dua dyo dz ebu ee ewo fa ff gaa gez gn gsw guz haw hsb hu id ig ii io ja jbo jgo jmc jv kab kaj kam kcg "
     "kde kea ken kgp khq ki kkj kln ko kok kpe ksb ksf ksh lag lg lkt lrc lu luo luy mai mas mer mfe mgh mgo mni "
     "moh ms mua mus my myv mzn naq nd nds nmg nnh nqo nr nus nv ny nyn om os osa pcm prg quc rof rwk sah saq sat "
     "sbp sc scn sdh seh ses sg shi sid sma smj smn sms ssy su syr szl teo th tig tpi tr trv tt twq tzm vai ve vi "
     "vun wae wal wbp xog yav yo yrl yue zgh zh ",
     kOther},
};

/// Languages of the table that QLocale has no locale for: `QLocale(tag)` of one is the C locale.
constexpr std::string_view kQtLanguagesWithoutLocale = "ay ie ik sm ";

/// The older codes that QLocale takes for the language that it names by another.
constexpr std::pair<std::string_view, std::string_view> kQtAliases[] = {
    {"in", "id"}, {"iw", "he"}, {"ji", "yi"}, {"mo", "ro"}, {"no", "nb"}, {"sh", "sr"}, {"tl", "fil"},
};

std::string_view qt_language(std::string_view language) {
    const auto* alias = std::ranges::find(kQtAliases, language, &std::pair<std::string_view, std::string_view>::first);
    return alias == std::end(kQtAliases) ? language : alias->second;
}

const QtRow* qt_row_of(std::string_view language) {
    language = qt_language(language);
    for (const QtRow& row : kQtRows) {
        for (std::string_view rest = row.languages; !rest.empty(); rest.remove_prefix(rest.find(' ') + 1)) {
            if (rest.substr(0, rest.find(' ')) == language)
                return &row;
        }
    }
    return nullptr;
}

PluralSlots qt_slots_of(std::string_view language) {
    const QtRow* row = qt_row_of(language);
    return row ? row->slots : PluralSlots(kOther);
}

/// The C text of one relation over `n`, as gettext's expressions write it.
std::string relation_text(const IntegerRelation& relation, bool alone) {
    const std::string value = relation.modulus == 0 ? "n" : fmt::format("n%{}", relation.modulus);
    std::vector<std::string> parts;
    for (const auto& [from, to] : relation.ranges) {
        if (from == to)
            parts.push_back(fmt::format("{}{}{}", value, relation.negated ? "!=" : "==", from));
        else if (relation.negated)
            parts.push_back(from == 0 ? fmt::format("{}>{}", value, to)
                                      : fmt::format("({}<{} || {}>{})", value, from, value, to));
        else
            parts.push_back(from == 0 ? fmt::format("{}<={}", value, to)
                                      : fmt::format("{}>={} && {}<={}", value, from, value, to));
    }
    const std::string text = join(parts, relation.negated ? " && " : " || ");
    return parts.size() > 1 && !alone ? "(" + text + ")" : text;
}

std::string condition_text(const IntegerCondition& condition) {
    std::vector<std::string> alternatives;
    for (const auto& conjunction : condition) {
        std::vector<std::string> relations;
        for (const IntegerRelation& relation : conjunction)
            relations.push_back(relation_text(relation, conjunction.size() == 1 && condition.size() == 1));
        alternatives.push_back(relations.empty() ? "1" : join(relations, " && "));
    }
    return alternatives.empty() ? "0" : join(alternatives, " || ");
}

/// `plural=` of a `Plural-Forms` header: the index among `plurals.categories` of a count, exact for every whole
/// number, as msgfmt and every gettext runtime read it.
std::string gettext_formula(const IntegerPlurals& plurals) {
    const std::size_t last = plurals.categories.size() - 1;
    if (last == 0)
        return "0";
    const auto condition = [&](std::string_view category) {
        const auto rule = std::ranges::find(plurals.rules, category, &IntegerPlurals::Rule::category);
        return rule == plurals.rules.end() ? std::string("0") : condition_text(rule->condition);
    };
    // The most common header of all reads better than its equal "(n==1 ? 0 : 1)".
    if (last == 1 && condition(plurals.categories[0]) == "n==1")
        return "(n != 1)";
    std::string formula = "(";
    for (std::size_t slot = 0; slot < last; ++slot)
        formula += fmt::format("{} ? {} : ", condition(plurals.categories[slot]), slot);
    return formula + fmt::format("{})", last);
}

struct LocaleForms {
    PluralForms forms;
    std::string formula;
};

} // namespace

bool qt_numbers_forms(const LanguageId& locale) {
    return qt_row_of(locale.language()) != nullptr;
}

bool qt_has_locale(const LanguageId& locale) {
    const std::vector<std::string_view> without = split(kQtLanguagesWithoutLocale, ' ');
    return qt_numbers_forms(locale) && std::ranges::find(without, locale.language()) == without.end();
}

std::string qt_locale_name(const LanguageId& locale) {
    std::string name(qt_language(locale.language()));
    for (const std::string& subtag : {locale.script(), locale.region()})
        name += subtag.empty() ? "" : "_" + subtag;
    return name;
}

std::vector<std::string> qt_lookup_names(const LanguageId& locale) {
    if (!qt_has_locale(locale))
        return {qt_locale_name(locale)};
    const std::string language(qt_language(locale.language()));
    // QLocale completes a locale with CLDR's likely subtags, as ICU does.
    const auto likely = [&](const std::string& script, const std::string& region) {
        std::string name = language;
        for (const std::string* subtag : {&script, &region})
            name += subtag->empty() ? "" : "_" + *subtag;
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale id = icu::Locale::createFromName(name.c_str());
        id.addLikelySubtags(status);
        return U_SUCCESS(status) ? std::pair<std::string, std::string>(id.getScript(), id.getCountry())
                                 : std::pair<std::string, std::string>();
    };
    const auto [script, region] = likely(locale.script(), locale.region());
    if (script.empty() || region.empty())
        return {qt_locale_name(locale)};
    std::vector<std::string> names = {language + "_" + script + "_" + region, language + "_" + script, language};
    // Then the language with its region, where that alone is the same locale: "pt_BR", but never "sr_RS" for
    // Serbian in Latin, since sr_RS is Cyrillic.
    if (likely("", region) == std::pair(script, region))
        names.push_back(language + "_" + region);
    return names;
}

const PluralForms& plural_forms(const LanguageId& locale) {
    static std::mutex mutex;
    static std::unordered_map<LanguageId, std::unique_ptr<LocaleForms>> cache;

    const IntegerPlurals& plurals = integer_plurals(locale);
    const std::lock_guard lock(mutex);
    auto& slot = cache[locale];
    if (!slot) {
        slot = std::make_unique<LocaleForms>();
        slot->formula = gettext_formula(plurals);
        slot->forms = {qt_slots_of(locale.language()), plurals.categories, slot->formula};
    }
    return slot->forms;
}

std::optional<std::string> unruled_plurals_warning(const LanguageId& locale, TargetFormat format,
                                                   std::string_view label) {
    if (has_plural_rules(locale))
        return std::nullopt;
    switch (format) {
    case TargetFormat::GettextPo:
    case TargetFormat::LaravelJson:
    case TargetFormat::PhpArray:
    case TargetFormat::VueI18nJson:
    case TargetFormat::VueI18nYaml:
        return fmt::format("ICU has no plural rules for '{}', so {} numbers one plural form, the text of 'other', "
                           "which every count shows",
                           locale.language(), label);
    // Qt's and go-i18n's writers tell what their readers do with the language.
    case TargetFormat::QtTsId:
    case TargetFormat::QtTsContext:
    case TargetFormat::GoI18nJson:
    case TargetFormat::GoI18nToml:
    // These hold no plurals, or hold them for translators rather than for an app.
    case TargetFormat::RustKeys:
    case TargetFormat::AppleXcloc:
    case TargetFormat::ApplePlist:
    case TargetFormat::Csv:
    case TargetFormat::Tsv:
    case TargetFormat::WindowsResjson:
    case TargetFormat::WindowsRc:
    case TargetFormat::WixWxl:
    case TargetFormat::WpfXaml:
    case TargetFormat::DotnetResx:
    case TargetFormat::WindowsResw:
    case TargetFormat::MozillaDtd:
    case TargetFormat::GettextPot:
    case TargetFormat::ChromeJson:
    case TargetFormat::AngularTranslateJson: return std::nullopt;
    default:
        return fmt::format("ICU has no plural rules for '{}': {} holds every plural form the source names, and an app "
                           "shows each only where its own rules know the language, else the text of 'other'",
                           locale.language(), label);
    }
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
