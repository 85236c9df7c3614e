#pragma once

#include "core/importers/import.h"

namespace tarvelin::test {

/// Writes the project into a fresh folder and builds each of its targets and a Fluent one, expecting no error.
void expect_project_builds(const ImportResult& result);

/// The catalog's resource of a locale, or null.
const LocaleResource* find_locale(const ImportResult& result, std::string_view tag);

} // namespace tarvelin::test
