#pragma once

#include "core/storage/glossaries/glossaries.h"
#include "core/storage/glossaries/glossary_terms.h"
#include "core/storage/projects/projects.h"
#include "gui/views/glossary/glossary_view_state.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>

namespace tarvelin::test {

/// A store in the test's data folder with one registered project "shop" (en, de, fr) and a switch that makes
/// opening the store fail.
class GlossaryStoreTest : public testing::Test {
protected:
    GlossaryStoreTest();

    /// A glossary attached to the project, with these terms.
    GlossaryRecord add_glossary(GlossaryKind kind, const std::vector<GlossaryTermUpsert>& terms = {},
                                std::string name = "Shop terms");
    std::vector<GlossaryTermRecord> stored_terms(const GlossaryRecord& glossary);
    std::int64_t count(std::string_view statement, const sql::Values& parameters = {});
    GlossaryScopeLocales shop_locales() const { return {.project = {"en", "de", "fr"}}; }

    StoreOpener opener();

    TempDir dir;
    TranslationStore store = must(TranslationStore::open_default());
    Path shop_root;
    ProjectRecord shop;
    bool store_fails = false;
};

} // namespace tarvelin::test
