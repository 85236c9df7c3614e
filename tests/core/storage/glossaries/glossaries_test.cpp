/*
 * Exercises the glossary functions of the store: creation and scope, writing and listing terms,
 * files going in and out, and the summary for the assistant. A write has to show up consistently
 * in the table rows, the glossary's Lattiq document, its change log and the project search, so the
 * tests write through one function and read back through others. Refused calls are followed by a
 * look at counts or lists, to see that nothing was left behind. Which glossaries a project sees
 * depends on its folder, so the paths given to the fixture's projects matter.
 */
#include "core/storage/glossaries/glossaries.h"

#include "core/storage/glossaries/glossary_digest.h"
#include "core/storage/glossaries/glossary_document.h"
#include "core/storage/glossaries/glossary_terms.h"
#include "core/storage/glossaries/glossary_transfer.h"
#include "core/storage/search/search.h"
#include "core/storage/store_fixture.h"

#include <fmt/format.h>

namespace tarvelin {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::Field;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

class Glossaries : public StoreTest {
protected:
    // Passes the three scopes on together and unfiltered, so that a test can give several at once
    // and see which one create_glossary keeps.
    GlossaryRecord create(std::string name, GlossaryKind kind = GlossaryKind::Protected,
                          std::optional<std::int64_t> project_id = {}, std::optional<Path> workspace = {},
                          bool global = false) {
        return must(create_glossary(store, {.name = std::move(name),
                                            .kind = kind,
                                            .source_locale = "en",
                                            .is_global = global,
                                            .workspace_root = std::move(workspace),
                                            .project_id = project_id}));
    }

    std::vector<std::string> names_for(const ProjectRecord& project) {
        std::vector<std::string> names;
        for (const GlossaryRecord& glossary : must(list_glossaries_for_project(store, project.id)))
            names.push_back(glossary.name);
        return names;
    }

    /// The locales under a term's translations in the glossary's document.
    std::vector<std::string> document_locales(const std::string& glossary_id, const std::string& term_id) {
        // Reads the stored document rather than the rows, walking from the root through "terms"
        // and the term's id to "translations". The result of each lookup is dereferenced at once,
        // so the term must already be in the document.
        LoadedGlossaryDoc loaded = must(load_glossary_doc(store.database(), glossary_id));
        lattiq::AutoCommit& doc = loaded.doc.handle();
        const auto child = [&](const lattiq::ExId& parent, const std::string& key) {
            return must(doc.get(parent, key).map_error([](auto e) { return TarvelinError::storage(e.message); }))->id;
        };
        return doc.keys(child(child(child({}, "terms"), term_id), "translations"));
    }

    // Compared before and after a call, this tells whether the call wrote to the document, even
    // where its result looks the same.
    std::int64_t changes(const std::string& glossary_id) {
        return count("SELECT count(*) FROM glossary_lattiq_changes WHERE glossary_id = ?1", {glossary_id});
    }

    GlossaryTermUpsert term(std::string text, OrderedMap<std::string, std::string> translations = {}) {
        GlossaryTermUpsert upsert;
        upsert.term = std::move(text);
        upsert.translations = std::move(translations);
        return upsert;
    }

    // GoogleTest builds a new fixture object for each test, so this project is registered anew
    // every time. The base class is constructed first, which is why the store is ready for it.
    ProjectRecord project = add_project("w/my_app/p");
};

TEST_F(Glossaries, CreationStoresTheRowTheDocumentAndOneScope) {
    const GlossaryRecord trimmed = create("  Brand  ", GlossaryKind::Protected, project.id);
    EXPECT_EQ(trimmed.name, "Brand");
    EXPECT_EQ(must(get_glossary(store, trimmed.id)), trimmed);
    // The document row exists from creation, with no changes counted yet.
    EXPECT_EQ(count("SELECT change_count FROM glossary_lattiq_docs WHERE glossary_id = ?1", {trimmed.id}), 0);
    EXPECT_EQ(count("SELECT count(*) FROM project_glossaries WHERE glossary_id = ?1", {trimmed.id}), 1);

    // All three scopes are given here. Global wins: the workspace root is dropped and no project
    // link is written. In the next call the workspace wins over the project, so the link of
    // "Brand" stays the only one.
    const GlossaryRecord global = create("Global", GlossaryKind::Forbidden, project.id, dir / "w", true);
    EXPECT_EQ(global.workspace_root, std::nullopt);
    const GlossaryRecord workspace = create("Workspace", GlossaryKind::Terminology, project.id, dir / "w");
    EXPECT_EQ(workspace.workspace_root, canonicalize_project_root(dir / "w"));
    EXPECT_EQ(count("SELECT count(*) FROM project_glossaries"), 1);
    // This is neither the order of creation nor the alphabet, both of which would put "Brand"
    // first: the global glossary leads.
    EXPECT_EQ(names_for(project), (std::vector<std::string>{"Global", "Brand", "Workspace"}));

    EXPECT_EQ(error_text(create_glossary(store, {.name = "  ", .source_locale = "en"})),
              "storage error: glossary name cannot be empty");
    EXPECT_EQ(count("SELECT count(*) FROM glossaries"), 3);
}

TEST_F(Glossaries, WorkspaceFoldersAreComparedExactly) {
    // Both names differ from my_app in one place, the separator or the case of a letter. In an SQL
    // LIKE pattern the underscore stands for any one character, and some databases ignore case
    // there too, so matching the folder as a pattern could let these projects in.
    const ProjectRecord dashed = add_project("w/my-app/p");
    const ProjectRecord capital = add_project("w/My_app/p");
    const GlossaryRecord glossary = create("Underscore", GlossaryKind::Protected, std::nullopt, dir / "w/my_app");
    must(upsert_glossary_terms(store, glossary.id, {term("Tarvelin")}));

    // The list, the matcher and the search are asked separately, because a glossary hidden from
    // one of them could still leak through another.
    for (const ProjectRecord& other : {dashed, capital}) {
        EXPECT_THAT(names_for(other), IsEmpty());
        EXPECT_FALSE(must(protected_term_matcher_for_project_id(store, other.id)).is_exact_match("Tarvelin"));
        EXPECT_THAT(must(search_project(store, other.id, {"Tarvelin"})), IsEmpty());
    }
    EXPECT_THAT(names_for(project), ElementsAre("Underscore"));
    // The matcher can also be built from a folder instead of a project id, and it ignores blanks
    // around the text it compares.
    EXPECT_TRUE(must(protected_term_matcher_for_project(store, dir / "w/my_app/p")).is_exact_match(" Tarvelin "));
    EXPECT_THAT(must(search_project(store, project.id, {"Tarvelin"})),
                ElementsAre(Field(&SearchHit::glossary_id, glossary.id)));
    // A folder that is not registered still sees the glossaries of the workspaces above it.
    EXPECT_TRUE(must(protected_term_matcher_for_project(store, dir / "w/my_app/other")).is_exact_match("Tarvelin"));
}

TEST_F(Glossaries, UpsertsMergeTranslationsIntoTheDocumentAndTheSearch) {
    const GlossaryRecord glossary = create("Terms", GlossaryKind::Terminology, project.id);
    const GlossaryTermRecord first =
        must(upsert_glossary_terms(store, glossary.id, {term("file", {{"de", "Datei"}})}))[0];
    // The term is trimmed before it is looked up, so " file " finds the existing row and keeps its
    // id instead of adding a second term.
    const auto second = must(upsert_glossary_terms(store, glossary.id, {term(" file ", {{"fr", "fichier"}})}));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].id, first.id);
    // The record lists what this call wrote; the rows, the document and the search keep both.
    EXPECT_THAT(second[0].translations, ElementsAre(testing::Key("fr")));
    EXPECT_THAT(must(list_glossary_terms(store, glossary.id))[0].translations,
                ElementsAre(testing::Key("de"), testing::Key("fr")));
    EXPECT_THAT(document_locales(glossary.id, first.id), UnorderedElementsAre("de", "fr"));
    for (const char* word : {"Datei", "fichier"})
        EXPECT_EQ(must(search_project(store, project.id, {word})).size(), 1u) << word;

    // A blank translation removes that locale, and a blank locale is passed over. So "Datei" goes
    // from the rows and the search, "x" is not stored, and fr stays because the call does not
    // mention it.
    must(upsert_glossary_terms(store, glossary.id, {term("file", {{"de", "  "}, {" ", "x"}})}));
    EXPECT_THAT(must(list_glossary_terms(store, glossary.id))[0].translations, ElementsAre(testing::Key("fr")));
    EXPECT_THAT(must(search_project(store, project.id, {"Datei"})), IsEmpty());
    // One change per upsert call: three calls so far, three changes.
    EXPECT_EQ(changes(glossary.id), 3);

    // Unknown and repeated names are harmless: of the three given, one term is deleted and
    // counted. The call adds one change, whereas the later one that finds nothing adds none.
    EXPECT_EQ(must(delete_glossary_terms(store, glossary.id, {"none", "file", "file"})), 1u);
    EXPECT_THAT(must(search_project(store, project.id, {"fichier"})), IsEmpty());
    EXPECT_EQ(changes(glossary.id), 4);
    EXPECT_EQ(must(delete_glossary_terms(store, glossary.id, {"none"})), 0u);
    EXPECT_EQ(changes(glossary.id), 4);
}

TEST_F(Glossaries, ListsTermsByAFilterOnTheirTexts) {
    const GlossaryRecord glossary = create("Terms", GlossaryKind::Terminology, project.id);
    GlossaryTermUpsert defined = term("Beta");
    defined.definition = "a test release";
    // The blank third term is dropped without an error, as the list below shows.
    must(upsert_glossary_terms(store, glossary.id, {term("alpha", {{"de", "Alpha-Version"}}), defined, term("  ")}));
    const auto terms_for = [&](std::string_view filter) {
        std::vector<std::string> found;
        for (const GlossaryTermRecord& record : must(list_glossary_terms(store, glossary.id, filter)))
            found.push_back(record.term);
        return found;
    };
    // A blank filter lists everything. Plain byte order would put "Beta" first, since capitals
    // sort before small letters.
    EXPECT_EQ(terms_for("  "), (std::vector<std::string>{"alpha", "Beta"}));
    // "TEST" is found in the definition of "Beta" and "version" in the German translation
    // "Alpha-Version", so the filter looks beyond the term itself and ignores case.
    EXPECT_EQ(terms_for("TEST"), (std::vector<std::string>{"Beta"}));
    EXPECT_EQ(terms_for("version"), (std::vector<std::string>{"alpha"}));
    // With no terms to write, an unknown glossary id is not an error; with one term it is.
    EXPECT_THAT(must(upsert_glossary_terms(store, "missing", {})), IsEmpty());
    EXPECT_EQ(error_text(upsert_glossary_terms(store, "missing", {term("x")})),
              "storage error: glossary 'missing' not found");
}

TEST_F(Glossaries, RescopingIsAllOrNothing) {
    const GlossaryRecord glossary = create("Brand", GlossaryKind::Protected, project.id);
    const std::int64_t before = changes(glossary.id);
    EXPECT_EQ(error_text(set_glossary_scope(store, glossary.id, GlossaryScope::Workspace, {}, {})),
              "storage error: workspace_root is required for workspace scope");
    EXPECT_EQ(error_text(set_glossary_scope(store, glossary.id, GlossaryScope::Project, {}, {})),
              "storage error: project_id is required for project scope");
    // The two calls above fail for want of an argument. This one has its argument, but no project
    // has that id, so the database refuses it. The checks below show that the old scope and the
    // change log survive all three.
    EXPECT_THAT(error_text(set_glossary_scope(store, glossary.id, GlossaryScope::Project, project.id + 100, {})),
                testing::StartsWith("database error: FOREIGN KEY"));
    EXPECT_EQ(changes(glossary.id), before);
    EXPECT_EQ(must(get_glossary(store, glossary.id)), glossary);
    EXPECT_THAT(names_for(project), ElementsAre("Brand"));

    // A project and a folder are given as well, but global scope takes neither: the root stays
    // empty and the existing project link is removed. The move counts as a single change.
    const GlossaryRecord global =
        must(set_glossary_scope(store, glossary.id, GlossaryScope::Global, project.id, dir.path()));
    EXPECT_TRUE(global.is_global);
    EXPECT_EQ(global.workspace_root, std::nullopt);
    EXPECT_EQ(count("SELECT count(*) FROM project_glossaries"), 0);
    EXPECT_EQ(changes(glossary.id), before + 1);

    must(delete_glossary(store, glossary.id));
    // Deleting a glossary that is already gone succeeds, so callers need not check first.
    must(delete_glossary(store, glossary.id));
    EXPECT_EQ(count("SELECT count(*) FROM glossary_lattiq_docs"), 0);
}

TEST_F(Glossaries, ImportsAWholeFileOrNothing) {
    // The English term comes after the German one, so it has to be picked by language, not by
    // position. The file states neither a name nor a kind: the name comes from the file name
    // without its extension, and the kind becomes Terminology.
    const Path tbx = dir.write("Brand names.tbx", R"(<?xml version="1.0"?>
<tbx type="TBX-Basic" xml:lang="en"><text><body>
<conceptEntry id="1">
  <langSec xml:lang="de"><termSec><term>Datei</term></termSec></langSec>
  <langSec xml:lang="en"><termSec><term><![CDATA[file & folder]]></term></termSec></langSec>
</conceptEntry>
</body></text></tbx>)");
    const ImportedGlossary imported =
        must(import_glossary_file(store, tbx, {.project_id = project.id, .default_source_locale = "en"}));
    EXPECT_EQ(imported.glossary.name, "Brand names");
    EXPECT_EQ(imported.glossary.kind, GlossaryKind::Terminology);
    EXPECT_EQ(imported.glossary.term_count, 1u);
    const std::vector<GlossaryTermRecord> terms = must(list_glossary_terms(store, imported.glossary.id));
    ASSERT_EQ(terms.size(), 1u);
    EXPECT_EQ(terms[0].term, "file & folder");
    EXPECT_EQ(terms[0].translations.at("de").translation, "Datei");
}

TEST_F(Glossaries, ExportsToTheFormatOfTheExtension) {
    const GlossaryRecord glossary = create("Brand", GlossaryKind::Protected, project.id);
    must(upsert_glossary_terms(store, glossary.id, {term("Tarvelin")}));
    // The file exists with other content beforehand, so the export has to replace it.
    const Path json = dir.write("out/brand.json", "old");
    must(export_glossary_file(store, glossary.id, json));
    EXPECT_THAT(dir.read("out/brand.json"), testing::HasSubstr("\"Tarvelin\""));
    // An extension that is not one of the known formats is exported as TBX, hence the XML
    // declaration.
    must(export_glossary_file(store, glossary.id, dir / "out/brand.txt"));
    EXPECT_THAT(dir.read("out/brand.txt"), testing::StartsWith("<?xml"));
    // The file is called brand.json in small letters, so the name "Brand" can only come from its
    // content.
    const ImportedGlossary again =
        must(import_glossary_file(store, json, {.project_id = project.id, .default_source_locale = "en"}));
    EXPECT_EQ(again.terms_written, 1u);
    EXPECT_EQ(again.glossary.name, "Brand");
}

TEST_F(Glossaries, AnImportCountsWhatItStoredAndNamesTheRepeatedTerms) {
    const Path csv = dir.write("terms.csv", "term,de\nCart,Korb\nFile,Datei\nCart,Wagen\nCart,Karre\n");
    const ImportedGlossary imported =
        must(import_glossary_file(store, csv, {.project_id = project.id, .default_source_locale = "en"}));
    // Cart has three rows and File one, which makes two stored terms. Cart is named once as
    // repeated although it recurs twice.
    EXPECT_EQ(imported.terms_written, 2u);
    EXPECT_THAT(imported.repeated_terms, ElementsAre("Cart"));
    EXPECT_TRUE(imported.kind_unsaid) << "a table cannot say that its terms are protected";
    EXPECT_FALSE(imported.case_and_replacements_unsaid) << "a table can";
    const auto terms = must(list_glossary_terms(store, imported.glossary.id));
    ASSERT_EQ(terms.size(), 2u);
    EXPECT_EQ(terms[0].translations.at("de").translation, "Karre") << "the last row wins";
}

TEST_F(Glossaries, RefusesToStoreACharacterThatItsFilesCannotCarry) {
    const GlossaryRecord glossary = create("Brand", GlossaryKind::Protected, project.id);
    GlossaryTermUpsert sep = term("Info\x1CSep");
    EXPECT_THAT(error_text(upsert_glossary_terms(store, glossary.id, {sep})), HasSubstr("U+001C"));
    GlossaryTermUpsert translated = term("Tarvelin");
    // The error below names U+000B although U+007F comes earlier in the text, so U+007F is
    // accepted. XML 1.0 allows it too, but not U+000B or U+001C.
    translated.translations.emplace("de", "Tar\x7Fvelin\x0B");
    // "Fine" comes first and is valid on its own, so an empty list afterwards shows that the terms
    // are not stored one by one.
    EXPECT_THAT(error_text(upsert_glossary_terms(store, glossary.id, {term("Fine"), translated})),
                HasSubstr("de translation of the term \"Tarvelin\" holds the control character U+000B"));
    EXPECT_TRUE(must(list_glossary_terms(store, glossary.id)).empty()) << "nothing of the call is stored";
    // Tab, line feed and carriage return are the control characters below U+0020 that XML 1.0
    // allows, and they are accepted.
    GlossaryTermUpsert plain = term("Tab\there");
    plain.notes = "line\nbreak\r\n";
    EXPECT_EQ(must(upsert_glossary_terms(store, glossary.id, {plain})).size(), 1u);
}

TEST_F(Glossaries, RefusesAnImportThatNoProjectWouldSee) {
    const Path csv = dir.write("terms.csv", "term\nTarvelin\n");
    EXPECT_EQ(error_text(import_glossary_file(store, csv, {.default_source_locale = "en"})),
              "storage error: project_id is required for project scope");
    // The refusal must not leave an empty glossary behind.
    EXPECT_EQ(count("SELECT count(*) FROM glossaries"), 0);
    EXPECT_EQ(error_text(export_glossary(store, "nope", GlossaryExchangeFormat::Csv)),
              "storage error: glossary 'nope' not found");
}

TEST_F(Glossaries, SummarizesWhatTheAssistantMustKnow) {
    const GlossaryRecord a = create("A protected", GlossaryKind::Protected, project.id);
    const GlossaryRecord b = create("B protected", GlossaryKind::Protected, project.id);
    const GlossaryRecord forbidden = create("Avoid", GlossaryKind::Forbidden, project.id);
    create("Terms", GlossaryKind::Terminology, project.id);
    must(upsert_glossary_terms(store, a.id, {term("API"), term("SDK")}));
    // API is in both glossaries. The total counts every stored term, 2 + 2 = 4, while the list
    // names API once and stops at the limit of 2.
    must(upsert_glossary_terms(store, b.id, {term("API"), term("api")}));
    std::vector<GlossaryTermUpsert> avoid;
    // Padding to two digits makes the alphabet agree with the order of insertion. The list of
    // forbidden terms ends at 40 of the 45, so its last term is w39; the limit of 2 does not apply
    // to it.
    for (int i = 0; i < 45; ++i)
        avoid.push_back(term(fmt::format("w{:02}", i)));
    must(upsert_glossary_terms(store, forbidden.id, avoid));
    const GlossaryPromptSummary summary = must(build_glossary_prompt_summary(store, project.id, 2));
    EXPECT_EQ(summary.protected_terms, (std::vector<std::string>{"API", "SDK"}));
    EXPECT_EQ(summary.protected_total, 4u);
    EXPECT_EQ(summary.forbidden_terms.size(), 40u);
    EXPECT_EQ(summary.forbidden_terms.back().term, "w39");
    // A terminology glossary is counted even while it has no terms.
    EXPECT_EQ(summary.terminology_glossaries, 1u);
    EXPECT_EQ(summary.terminology_terms, 0u);
}

} // namespace
} // namespace tarvelin
