/*
 * Sets up the store and the project that the glossary tests share, and offers shortcuts that write
 * and read through the fixture's own store. The code under test gets its store from the opener
 * instead, so checks do not depend on what it holds in memory.
 */
#include "glossary_fixture.h"

#include "base/files.h"

namespace tarvelin::test {

GlossaryStoreTest::GlossaryStoreTest() : shop_root(dir / "shop") {
    must(create_folders(shop_root));
    shop = must(sync_project_config(
        store, shop_root, ProjectConfig{.name = "shop", .source_locale = "en", .locales = {"en", "de", "fr"}}));
}

GlossaryRecord GlossaryStoreTest::add_glossary(GlossaryKind kind, const std::vector<GlossaryTermUpsert>& terms,
                                               std::string name) {
    GlossaryRecord glossary = must(
        create_glossary(store, {.name = std::move(name), .kind = kind, .source_locale = "en", .project_id = shop.id}));
    if (!terms.empty())
        must(upsert_glossary_terms(store, glossary.id, terms));
    return glossary;
}

std::vector<GlossaryTermRecord> GlossaryStoreTest::stored_terms(const GlossaryRecord& glossary) {
    return must(list_glossary_terms(store, glossary.id));
}

std::int64_t GlossaryStoreTest::count(std::string_view statement, const sql::Values& parameters) {
    return must(store.database().query_one(statement, parameters, [](sql::Row& row) { return row.integer(); }));
}

// Reads the switch on each call, so a test can make opening fail long after the view was built.
// The function captures the fixture and must not outlive it.
StoreOpener GlossaryStoreTest::opener() {
    return [this]() -> Result<TranslationStore> {
        if (store_fails)
            return fail(TarvelinError::database("unable to open database file"));
        return TranslationStore::open_default();
    };
}

} // namespace tarvelin::test
