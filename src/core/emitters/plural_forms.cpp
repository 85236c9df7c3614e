#include "core/emitters/plural_forms.h"

#include "base/text.h"
#include "core/status/integer_plurals.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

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
/// shows: of the counts that Qt gives the form, the one most of them have in CLDR. Qt gives a language it does not
/// know one form, as it does to Chinese or Japanese.
struct QtRow {
    std::string_view languages;
    PluralSlots slots;
};

constexpr QtRow kQtRows[] = {
    {"af am as az bg bn ca da de el en eo es et eu fi fo fr fur fy gl gu ha he hi hy ia is it iw ji ka kk kl kn ks ku "
     "kw ky lb ln mg ml mn mr nb ne nl nn no or pa ps pt rm sd si sn so sq sv sw ta te ti tk ug ur uz xh yi zu ",
     kOneOther},
    {"br km lo qu rn rw tg to wo ", kOtherOther},
    {"mi sa ", kOtherOtherOther},
    {"ceb ", kOne},
    {"fil tl ", kOneOne},
    {"bs cs hr lt mo ro sh sk sr ", kOneFewOther},
    {"be pl ru uk ", kOneFewMany},
    {"ga gv se ", kOneTwoOther},
    {"gd sl ", kOneTwoFewOther},
    {"lv ", kOneOtherZero},
    {"mk ", kOneOtherOther},
    {"mt ", kOneFewManyOther},
    {"cy ", kWelsh},
    {"ar ", kAll},
};

PluralSlots qt_slots_of(std::string_view language) {
    for (const QtRow& row : kQtRows) {
        for (std::string_view rest = row.languages; !rest.empty(); rest.remove_prefix(rest.find(' ') + 1)) {
            if (rest.substr(0, rest.find(' ')) == language)
                return row.slots;
        }
    }
    return kOther;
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
