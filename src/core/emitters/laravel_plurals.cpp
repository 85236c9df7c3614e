/*
 * Fits a locale's plural categories to the forms that Laravel picks by index. The locale's name
 * selects a rule from a table, and the rule and the locale's integer plurals are then compared
 * count by count over a range long enough to show all their behaviour. Each form gets the category
 * it meets most, and small counts that this would serve wrongly become explicit intervals. Layouts
 * are built once per locale and kept in a shared cache under a lock.
 */
#include "core/emitters/laravel_plurals.h"

#include "core/status/integer_plurals.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <unordered_map>

namespace tarvelin {
namespace {

// Laravel's plural index, rule by rule, as its message selector computes it for a count.
enum class Rule {
    // Also the rule of a locale that the table lacks.
    kNone,
    kNotOne,
    kAboveOne,
    kEastSlavic,
    kCzech,
    kIrish,
    kLithuanian,
    kSlovenian,
    kMacedonian,
    kMaltese,
    kLatvian,
    kPolish,
    kWelsh,
    kRomanian,
    kArabic,
};

/// The rule's greatest constant that is compared with the count itself, and not with a remainder.
constexpr std::uint64_t kLargestConstant = 11;
/// Every remainder the rules take divides it.
constexpr std::uint64_t kPeriod = 100;

std::size_t index_by(Rule rule, std::uint64_t n) {
    // The last digit, and below it the last two digits, as remainders: 112 gives 2 and 12.
    const std::uint64_t tens = n % 10;
    const std::uint64_t hundreds = n % 100;
    switch (rule) {
    case Rule::kNone: return 0;
    case Rule::kNotOne: return n == 1 ? 0 : 1;
    case Rule::kAboveOne: return n <= 1 ? 0 : 1;
    case Rule::kEastSlavic:
        // 21 gives form 0, 22 gives 1, and 11, 12 and 25 give 2.
        return tens == 1 && hundreds != 11 ? 0 : tens >= 2 && tens <= 4 && (hundreds < 10 || hundreds >= 20) ? 1 : 2;
    case Rule::kCzech: return n == 1 ? 0 : n >= 2 && n <= 4 ? 1 : 2;
    case Rule::kIrish: return n == 1 ? 0 : n == 2 ? 1 : 2;
    case Rule::kLithuanian:
        // Unlike the East Slavic rule, last digits from 5 to 9 also take form 1: 25 gives 1, and
        // 10 and 12 give 2.
        return tens == 1 && hundreds != 11 ? 0 : tens >= 2 && (hundreds < 10 || hundreds >= 20) ? 1 : 2;
    case Rule::kSlovenian: return hundreds == 1 ? 0 : hundreds == 2 ? 1 : hundreds == 3 || hundreds == 4 ? 2 : 3;
    case Rule::kMacedonian: return tens == 1 ? 0 : 1;
    case Rule::kMaltese:
        // 0 and 2 to 10 give form 1, 11 to 19 give 2, and 20 gives 3. So does 101, since only the
        // count 1 itself has form 0.
        return n == 1 ? 0 : n == 0 || (hundreds > 1 && hundreds < 11) ? 1 : hundreds > 10 && hundreds < 20 ? 2 : 3;
    case Rule::kLatvian: return n == 0 ? 0 : tens == 1 && hundreds != 11 ? 1 : 2;
    case Rule::kPolish: return n == 1 ? 0 : tens >= 2 && tens <= 4 && (hundreds < 12 || hundreds > 14) ? 1 : 2;
    // The 11 here is the constant that `kLargestConstant` has to cover.
    case Rule::kWelsh: return n == 1 ? 0 : n == 2 ? 1 : n == 8 || n == 11 ? 2 : 3;
    case Rule::kRomanian: return n == 1 ? 0 : n == 0 || (hundreds > 0 && hundreds < 20) ? 1 : 2;
    case Rule::kArabic:
        // The last form is for remainders 0 to 2 above the first hundred: 100 and 102 give 5,
        // while 103 gives 3 and 111 gives 4.
        return n == 0 ? 0 : n == 1 ? 1 : n == 2 ? 2 : hundreds >= 3 && hundreds <= 10 ? 3 : hundreds >= 11 ? 4 : 5;
    }
    return 0;
}

struct Row {
    Rule rule;
    /// The locale names of Laravel's table, each followed by a blank.
    std::string_view locales;
};

constexpr Row kRows[] = {
    {Rule::kNone, "az az_AZ bo bo_CN bo_IN dz dz_BT id id_ID ja ja_JP jv ka ka_GE km km_KH kn kn_IN ko ko_KR ms ms_MY "
                  "th th_TH tr tr_CY tr_TR vi vi_VN zh zh_CN zh_HK zh_SG zh_TW "},
    {Rule::kNotOne,
     "af af_ZA bn bn_BD bn_IN bg bg_BG ca ca_AD ca_ES ca_FR ca_IT da da_DK de de_AT de_BE de_CH de_DE "
     "de_LI de_LU el el_CY el_GR en en_AG en_AU en_BW en_CA en_DK en_GB en_HK en_IE en_IN en_NG en_NZ "
     "en_PH en_SG en_US en_ZA en_ZM en_ZW eo eo_US es es_AR es_BO es_CL es_CO es_CR es_CU es_DO es_EC "
     "es_ES es_GT es_HN es_MX es_NI es_PA es_PE es_PR es_PY es_SV es_US es_UY es_VE et et_EE eu eu_ES "
     "eu_FR fa fa_IR fi fi_FI fo fo_FO fur fur_IT fy fy_DE fy_NL gl gl_ES gu gu_IN ha ha_NG he he_IL hu "
     "hu_HU is is_IS it it_CH it_IT ku ku_TR lb lb_LU ml ml_IN mn mn_MN mr mr_IN nah nb nb_NO ne ne_NP nl "
     "nl_AW nl_BE nl_NL nn nn_NO no om om_ET om_KE or or_IN pa pa_IN pa_PK pap pap_AN pap_AW pap_CW ps "
     "ps_AF pt pt_BR pt_PT so so_DJ so_ET so_KE so_SO sq sq_AL sq_MK sv sv_FI sv_SE sw sw_KE sw_TZ ta "
     "ta_IN ta_LK te te_IN tk tk_TM ur ur_IN ur_PK zu zu_ZA "},
    {Rule::kAboveOne,
     "am am_ET bh fil fil_PH fr fr_BE fr_CA fr_CH fr_FR fr_LU gun hi hi_IN hy hy_AM ln ln_CD mg mg_MG nso "
     "nso_ZA ti ti_ER ti_ET wa wa_BE xbr "},
    {Rule::kEastSlavic, "be be_BY bs bs_BA hr hr_HR ru ru_RU ru_UA sr sr_ME sr_RS uk uk_UA "},
    {Rule::kCzech, "cs cs_CZ sk sk_SK "},
    {Rule::kIrish, "ga ga_IE "},
    {Rule::kLithuanian, "lt lt_LT "},
    {Rule::kSlovenian, "sl sl_SI "},
    {Rule::kMacedonian, "mk mk_MK "},
    {Rule::kMaltese, "mt mt_MT "},
    {Rule::kLatvian, "lv lv_LV "},
    {Rule::kPolish, "pl pl_PL "},
    {Rule::kWelsh, "cy cy_GB "},
    {Rule::kRomanian, "ro ro_RO "},
    {Rule::kArabic,
     "ar ar_AE ar_BH ar_DZ ar_EG ar_IN ar_IQ ar_JO ar_KW ar_LB ar_LY ar_MA ar_OM ar_QA ar_SA ar_SD ar_SS "
     "ar_SY ar_TN ar_YE "},
};

Rule rule_of(std::string_view locale) {
    static const auto kIndex = [] {
        std::unordered_map<std::string_view, Rule> index;
        for (const Row& row : kRows) {
            // The blank after the last name ends this loop. Without it `find` would return npos,
            // npos + 1 wraps to 0, and the same name would be read forever.
            for (std::string_view rest = row.locales; !rest.empty(); rest.remove_prefix(rest.find(' ') + 1))
                index.emplace(rest.substr(0, rest.find(' ')), row.rule);
        }
        return index;
    }();
    const auto found = kIndex.find(locale);
    // Names are matched whole: a region missing from the table does not fall back to its
    // language's row.
    return found == kIndex.end() ? Rule::kNone : found->second;
}

LaravelPlurals layout_of(Rule rule, const IntegerPlurals& plurals) {
    // From `start` on, no constant of either side matters and both repeat with `period`, so one
    // period stands for all larger counts. With a plural start of 0 and period of 100, counts 0 to
    // 11 are finite and 12 to 111 endless.
    const std::uint64_t start = std::max(plurals.start, kLargestConstant + 1);
    const std::uint64_t period = std::lcm(plurals.period, kPeriod);
    // By form, how many counts of each category it takes: below `start`, and over one period above it, which holds
    // every class of counts that has no end.
    std::map<std::size_t, std::map<std::string_view, std::uint64_t>> finite;
    std::map<std::size_t, std::map<std::string_view, std::uint64_t>> endless;
    for (std::uint64_t n = 0; n < start + period; ++n)
        ++(n < start ? finite : endless)[index_by(rule, n)][plurals.category_of(n)];

    // Needs a map that is not empty. On a tie the category first in alphabetical order wins, as
    // the map is sorted by name.
    const auto most = [](const std::map<std::string_view, std::uint64_t>& counts) {
        return std::ranges::max_element(counts, {}, &std::pair<const std::string_view, std::uint64_t>::second)->first;
    };
    LaravelPlurals layout;
    // `endless` has entries for certain, because the period is at least 100. The maps are sorted,
    // so the last key is the greatest form.
    const std::size_t forms = std::max(finite.empty() ? 0 : finite.rbegin()->first, endless.rbegin()->first) + 1;
    for (std::size_t form = 0; form < forms; ++form) {
        // Endless counts decide first, however many small ones disagree. Under `kNotOne`, form 0
        // takes only the count 1, so its category comes from `finite`. An index that no count
        // reaches still gets a form, to keep later ones in position.
        if (endless.contains(form))
            layout.forms.push_back(most(endless[form]));
        else if (finite.contains(form))
            layout.forms.push_back(most(finite[form]));
        else
            layout.forms.emplace_back("other");
    }
    for (std::uint64_t n = 0; n < start; ++n) {
        const std::size_t form = index_by(rule, n);
        const std::string_view category = plurals.category_of(n);
        // A category that the form also meets among endless counts gets no interval. If 2 alone is
        // `two` under `kNotOne`, it becomes the interval 2 to 2. `endless[form]` may add an empty
        // map, so this loop must stay after the one that asks `endless.contains`.
        if (category == layout.forms[form] || endless[form].contains(category))
            continue;
        // Neighbouring counts of one category widen the last interval instead of starting another.
        if (!layout.intervals.empty() && layout.intervals.back().to + 1 == n &&
            layout.intervals.back().category == category)
            layout.intervals.back().to = n;
        else
            layout.intervals.push_back({n, n, category});
    }
    return layout;
}

} // namespace

std::string laravel_locale(const LanguageId& locale) {
    std::string name = locale.tag();
    std::ranges::replace(name, '-', '_');
    return name;
}

std::size_t laravel_plural_index(std::string_view locale, std::uint64_t count) {
    return index_by(rule_of(locale), count);
}

const LaravelPlurals& laravel_plurals(const LanguageId& locale) {
    static std::mutex mutex;
    static std::unordered_map<LanguageId, std::unique_ptr<const LaravelPlurals>> cache;

    const IntegerPlurals& plurals = integer_plurals(locale);
    const Rule rule = rule_of(laravel_locale(locale));
    // Held while the layout is built, so two threads never build the same one.
    const std::lock_guard lock(mutex);
    // The slot starts out null. Nothing is erased and each layout sits behind its own pointer, so
    // returned references stay valid as the cache grows.
    auto& slot = cache[locale];
    if (!slot)
        slot = std::make_unique<const LaravelPlurals>(layout_of(rule, plurals));
    return *slot;
}

} // namespace tarvelin
