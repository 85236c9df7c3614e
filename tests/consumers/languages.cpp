/*
 * Supplies the lists of locales that tests run through, taken from ICU's plural rules, from
 * QLocale's table and from a fixed list of spellings. The lists may overlap, and callers merge
 * them in sets.
 */
#include "languages.h"

#include "core/model/language_id.h"

#include <QLocale>
#include <unicode/plurrule.h>
#include <unicode/strenum.h>

#include <memory>

namespace tarvelin::test {

std::vector<std::string> icu_plural_locales() {
    std::vector<std::string> tags;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::StringEnumeration> available(icu::PluralRules::getAvailableLocales(status));
    // If ICU gives no enumeration, the loop does not run and the list is empty. Names that do not
    // parse as a language tag are left out.
    while (const char* name = available ? available->next(nullptr, status) : nullptr) {
        if (const auto id = parse_langid(name))
            tags.push_back(id->tag());
    }
    return tags;
}

std::vector<std::string> qt_languages() {
    std::vector<std::string> codes;
    // Starting after QLocale::C leaves out the entries that are no real language. Values without a
    // code are skipped.
    for (int language = QLocale::C + 1; language <= QLocale::LastLanguage; ++language) {
        const QString code = QLocale::languageToCode(static_cast<QLocale::Language>(language));
        if (!code.isEmpty())
            codes.push_back(code.toStdString());
    }
    return codes;
}

const std::vector<std::string>& spelled_locales() {
    static const std::vector<std::string> kSpellings = {"pt_BR", "pt-BR", "sr-Latn", "zh-Hant-TW", "es-419",
                                                        "iw",    "no",    "in",      "tl",         "ca-ES-valencia",
                                                        "tok",   "qaa",   "sgs"};
    return kSpellings;
}

} // namespace tarvelin::test
