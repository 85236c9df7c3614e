#pragma once

#include <string>
#include <vector>

namespace tarvelin::test {

/// Every locale that ICU has plural rules for, as tags ("pt-PT"); not the root.
std::vector<std::string> icu_plural_locales();

/// Qt's table of languages: the code of every language that QLocale names, whose plurals lrelease numbers by rules of
/// its own.
std::vector<std::string> qt_languages();

/// The spellings that users write, some of which a consumer takes for another language ("iw", "no", "in", "tl",
/// "ca-ES-valencia"), and locales that ICU has no data for ("tok", "qaa", "sgs").
const std::vector<std::string>& spelled_locales();

} // namespace tarvelin::test
