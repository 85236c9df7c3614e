/*
 * Exercises the tools that work on the translation store: translations, annotations, search and
 * glossaries. Each call goes in as a tool name with JSON arguments, and the tests look at the
 * outcome, at the files the store writes and, in one case, at the store itself. Arguments are
 * checked first, then the paths a write would touch, and only then is something changed. Changes
 * to glossaries that every project shares are handed to the window as a request in the outcome's
 * effect.
 */
#include "core/storage/glossaries/glossaries.h"
#include "core/storage/glossaries/glossary_terms.h"
#include "support/environment.h"
#include "support/process.h"
#include "tool_fixture.h"

#include <filesystem>

namespace tarvelin {
namespace {

namespace fs = std::filesystem;
using namespace test;
using testing::HasSubstr;
using testing::StartsWith;

using StoreTools = ToolTest;

// These are answered before the store is opened, so they hold whether or not it can be.
TEST_F(StoreTools, MissingArgumentsAreNamedInTheirOrder) {
    // A value of the wrong type counts as missing, as the locale 5 does, and so does every
    // argument when the JSON is no object. With "[]" both locale and entries are absent and locale
    // is named. Once a locale is known the summary shows it trimmed, while an invalid kind is
    // quoted with its blanks.
    const struct {
        std::string_view tool;
        std::string_view arguments;
        std::string_view summary;
        std::string_view error;
    } cases[] = {
        {"get_translation_diff", R"({"locale":5})", "Translation diff", "Missing required parameter `locale`"},
        {"upsert_translations", "[]", "Upsert translations", "Missing required parameter `locale`"},
        {"upsert_translations", R"({"locale":" fr "})", "Updated translations (fr)",
         "Missing required parameter `entries`"},
        {"upsert_translations", R"({"locale":"fr","entries":{}})", "Updated translations (fr)",
         "Invalid `entries` payload: "},
        {"search_translation_memory", R"({"query":"x"})", "Searched translation memory",
         "Missing required parameter `locale`"},
        {"search_translation_memory", R"({"locale":"fr"})", "Searched translation memory",
         "Missing required parameter `query`"},
        {"search_project", "{}", "Searched project index", "Missing required parameter `query`"},
        {"add_annotation", R"({"body":"x"})", "Added annotation", "Missing required parameter `key`"},
        {"add_annotation", R"({"key":"x"})", "Added annotation", "Missing required parameter `body`"},
        {"get_glossary_terms", "{}", "Loaded glossary terms", "Missing required parameter `glossary_id`"},
        {"create_glossary", R"({"kind":"protected"})", "Created glossary", "Missing required parameter `name`"},
        {"create_glossary", R"({"name":"G","kind":" glossary "})", "Created glossary",
         "Invalid glossary kind ' glossary '"},
        {"upsert_glossary_terms", R"({"glossary_id":"g"})", "Updated glossary terms",
         "Missing required parameter `terms`"},
        {"upsert_glossary_terms", R"({"glossary_id":"g","terms":[{"term":"a","translations":null}]})",
         "Updated glossary terms", "Invalid `terms` payload: "},
        {"delete_glossary_terms", R"({"terms":["a"]})", "Removed glossary terms",
         "Missing required parameter `glossary_id`"},
    };
    for (const auto& test : cases) {
        const ToolOutcome outcome = call(test.tool, test.arguments);
        EXPECT_EQ(outcome.summary, test.summary) << test.tool << " " << test.arguments;
        EXPECT_THAT(error_of(outcome), StartsWith(test.error)) << test.tool << " " << test.arguments;
        // Nothing was written, so the window must get nothing to act on.
        EXPECT_FALSE(outcome.ui_effect);
    }
}

TEST_F(StoreTools, TranslationsReachOnlyTheProjectsOwnSourceFiles) {
    dir.write("app/.git/config", "[core]\n");
    // The name has the source extension but the target does not, so this link has to be judged by
    // where it leads.
    fs::create_symlink("../../.git/config", dir / "app/locales/fr/app2.mf2");
    const std::string git_config = dir.read("app/.git/config");
    // A file is taken relative to the locale's folder. From app/locales/fr, "../../../x.mf2"
    // climbs past locales and app and would land beside the project. The first case would join
    // locale and file to .git/config, and is stopped because .git is no configured locale.
    const std::pair<std::string_view, std::string_view> attacks[] = {
        {R"({"locale":".git","entries":[{"key":"core","body":"x","file":"config"}]})", "not configured"},
        {R"({"locale":"fr","entries":[{"key":"a","body":"x","file":"../../../x.mf2"}]})", "escapes the project root"},
        {R"({"locale":"fr","entries":[{"key":"a","body":"x","file":"notes.txt"}]})", "source extension"},
        {R"({"locale":"fr","entries":[{"key":"a","body":"x","file":"app2.mf2"}]})", "source extension"},
    };
    for (const auto& [arguments, error] : attacks) {
        const std::string message = error_of(call("upsert_translations", arguments));
        EXPECT_THAT(message, StartsWith("Failed to upsert translations: ")) << arguments;
        EXPECT_THAT(message, HasSubstr(error)) << arguments;
    }
    // The link and the first case both aim at this file, so its content shows whether either got
    // through.
    EXPECT_EQ(dir.read("app/.git/config"), git_config);
}

// The files the store derives, a new key's fallback file among them, are judged where their links lead.
TEST_F(StoreTools, TranslationsNeverReachAFileThroughALinkOut) {
    const TempDir outside;
    // One link target exists and the other, new.mf2, does not, since a check that resolves links
    // may treat the two differently.
    outside.write("empty.mf2", "");
    // The first two cases name no file, so the store itself picks messages.mf2 for the new key and
    // meets the link there. The third names the linked file directly.
    const struct {
        std::string_view link;
        Path target;
        std::string_view file;
    } attacks[] = {
        {"messages.mf2", outside / "new.mf2", ""},
        {"messages.mf2", outside / "empty.mf2", ""},
        {"extra.mf2", outside / "new.mf2", R"(,"file":"extra.mf2")"},
    };
    for (const auto& attack : attacks) {
        const Path link = dir / "app/locales/fr" / attack.link;
        fs::create_symlink(attack.target, link);
        // The file argument is spliced in with its leading comma, or as nothing at all, so that
        // both forms stay valid JSON.
        const std::string arguments =
            fmt::format(R"({{"locale":"fr","entries":[{{"key":"brand_new","body":"Nouveau"{}}}]}})", attack.file);
        EXPECT_EQ(error_of(call("upsert_translations", arguments)),
                  fmt::format("Failed to upsert translations: Path leads outside the project through the link "
                              "locales/fr/{}",
                              attack.link))
            << attack.link << " " << attack.target;
        // The folder still holds its one empty file: new.mf2 was not created and empty.mf2 was not
        // filled.
        EXPECT_EQ(outside.snapshot(), (std::map<std::string, std::string>{{"empty.mf2", ""}}));
        // Two rounds use the same link name, and the write after the loop needs messages.mf2 to be
        // free.
        fs::remove(link);
    }
    // With the link gone the same key is accepted. An empty file name is treated as an absent one,
    // so the entry goes to the fallback file.
    const ToolOutcome upserted =
        call("upsert_translations", R"({"locale":"fr","entries":[{"key":"brand_new","body":"Nouveau","file":""}]})");
    EXPECT_TRUE(upserted.ok) << upserted.result << " an empty file names no file";
    EXPECT_EQ(dir.read("app/locales/fr/messages.mf2"), "brand_new = Nouveau\n");
}

// A file that the path guard allows but the store would not use is refused, where the store put the entry elsewhere.
TEST_F(StoreTools, AFileTheStoreWouldNotUseIsRefusedNotQuietlyReplaced) {
    // The link leads to another folder of the same project, so it does not count as leading
    // outside.
    fs::create_symlink("../en", dir / "app/locales/fr/linked");
    // One name differs from the existing app.mf2 only in case, the other reaches the English file
    // through the link.
    for (const std::string_view file : {"App.MF2", "linked/app.mf2"}) {
        const auto before = dir.snapshot();
        const std::string message = error_of(call(
            "upsert_translations",
            fmt::format(R"({{"locale":"fr","entries":[{{"key":"farewell","body":"Salut","file":"{}"}}]}})", file)));
        EXPECT_THAT(message, StartsWith(fmt::format("Failed to upsert translations: the file '{}' of 'farewell' is "
                                                    "none the store writes",
                                                    file)));
        // Covers the whole workspace, so an entry quietly saved to a different file would show
        // here.
        EXPECT_EQ(dir.snapshot(), before) << file;
    }
}

// Expects success, then parses the result. It uses EXPECT because the ASSERT macros return without
// a value and cannot be used in a function that returns one; after a failed call the result is
// therefore still parsed.
Json result_of(const ToolOutcome& outcome) {
    EXPECT_TRUE(outcome.ok) << outcome.summary << ": " << outcome.result;
    return must(parse_json(outcome.result));
}

TEST_F(StoreTools, ANewLanguageIsTranslatedThroughTheStore) {
    write_config("app", "icu_v2", "[\"en\", \"fr\"]",
                 "[[targets]]\nid = \"po\"\nformat = \"gettext_po\"\noutput = \"build/po\"\n");
    // The locale has to be configured before the store takes translations for it.
    EXPECT_TRUE(call("add_locale", R"({"locale":"de"})").ok);
    // The locale is trimmed, and a limit that is not a whole number does not fail the call. Both
    // source entries are missing in the new language.
    const ToolOutcome diff = call("get_translation_diff", R"({"locale":" de ","limit":2.5})");
    EXPECT_EQ(diff.summary, "Computed translation diff (de)");
    EXPECT_EQ(diff.detail, "2 missing, 0 untranslated, 0 stale");
    EXPECT_EQ(result_of(diff).at("items").as_array().size(), 2U);

    // The new file takes its name from the source file that holds these keys, locales/en/app.mf2,
    // and not the fallback name a key unknown to the source gets.
    const ToolOutcome upserted = call(
        "upsert_translations",
        R"({"locale":"de","entries":[{"key":"greeting","body":"Hallo"},{"key":"farewell","body":"Tschüss {$name}"}]})");
    EXPECT_EQ(upserted.result,
              R"({"ok":true,"locale":"de","updated_count":2,"materialized_files":["locales/de/app.mf2"]})");
    EXPECT_EQ(upserted.detail, "2 key(s) saved");
    // The result names the file relative to the project, the effect by its absolute path.
    EXPECT_EQ(std::get<tool_effect::FileWritten>(*upserted.ui_effect).file, dir / "app/locales/de/app.mf2");
    EXPECT_THAT(dir.read("app/locales/de/app.mf2"), HasSubstr("Tschüss"));

    // Compiling comes after the upsert, as the output is made from what was just saved.
    EXPECT_TRUE(call("compile_project").ok);
    EXPECT_THAT(dir.read("app/build/po/de.po"), HasSubstr("Tschüss"));
    EXPECT_THAT(call("get_project_status").result,
                HasSubstr(R"({"locale":"de","is_source":false,"completion_percent":100)"));
    EXPECT_EQ(call("get_translation_diff", R"({"locale":"de"})").detail, "0 missing, 0 untranslated, 0 stale");

    // Asked for only here, so that the checks above also run where the tool is not installed.
    REQUIRE_AVAILABLE(test::has_tool("msgfmt"), "msgfmt");
    // msgfmt -c checks the file's format and header, and the compiled output is thrown away.
    test::Process check({"msgfmt", "-c", "-o", "/dev/null", (dir / "app/build/po/de.po").string()});
    const test::ProcessResult checked = check.wait();
    EXPECT_EQ(checked.status, 0) << checked.err;
}

TEST_F(StoreTools, AnnotationsAndSearchSeeTheProject) {
    // Without a locale the annotation is stored with null and belongs to the key in each language,
    // which is why the list for fr below includes it.
    const Json added = result_of(call("add_annotation", R"({"key":"greeting","body":"Too formal?"})"));
    EXPECT_EQ(added.at("author_label"), "ai-assistant");
    EXPECT_EQ(added.at("locale"), nullptr);
    const Json listed = result_of(call("list_annotations", R"({"locale":"fr","only_unresolved":true})"));
    ASSERT_EQ(listed.at("annotations").as_array().size(), 1U);
    EXPECT_EQ(listed.at("annotations").at(0).at("body"), "Too formal?");

    // An unknown doc_type neither fails the search nor empties it.
    const Json hits = result_of(call("search_project", R"({"query":"Bonjour","doc_type":"nonsense"})"));
    ASSERT_FALSE(hits.at("hits").as_array().empty());
    EXPECT_EQ(hits.at("hits").at(0).at("entry_key"), "greeting");
    // The two letters left after trimming give no matches, and no error either.
    EXPECT_EQ(call("search_translation_memory", R"({"locale":"fr","query":" He "})").result, R"({"matches":[]})");
    // The largest counts the model can send reach the store whole.
    constexpr std::string_view kMost = "18446744073709551615";
    EXPECT_TRUE(call("search_project", fmt::format(R"({{"query":"Bonjour","limit":{}}})", kMost)).ok);
    EXPECT_TRUE(
        call("search_translation_memory", fmt::format(R"({{"locale":"fr","query":"Hello","limit":{}}})", kMost)).ok);
    EXPECT_THAT(
        call("get_translation_diff", fmt::format(R"({{"locale":"fr","limit":{0},"offset":{0}}})", kMost)).result,
        HasSubstr(R"("items":[])"));
}

// Only the user creates the store: a deleted one is told, not made anew behind the window's back.
TEST_F(StoreTools, ADeletedStoreIsNotCreatedAgain) {
    // SQLite keeps the -wal and -shm files beside a database in write-ahead mode, so they go with
    // it. Removing one that is absent is no error.
    const Path database = must(default_db_path());
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(database.native() + suffix);
    EXPECT_THAT(error_of(call("search_project", R"({"query":"Bonjour"})")),
                HasSubstr("Failed to open translation database"));
    // A write is tried as well as a search, as either could create the database on opening it.
    EXPECT_THAT(
        error_of(call("upsert_translations", R"({"locale":"fr","entries":[{"key":"farewell","body":"Salut"}]})")),
        HasSubstr("Failed to open translation database"));
    EXPECT_FALSE(path_exists(database));
}

TEST_F(StoreTools, GlossariesAreCreatedFilledAndEmptied) {
    // A blank name is present, so it passes the check for missing arguments and is refused by the
    // store, with the store's own message.
    EXPECT_EQ(error_of(call("create_glossary", R"({"name":"  "})")),
              "Failed to create glossary: storage error: glossary name cannot be empty");
    // The kind is trimmed and read in any case, and TERMBASE is stored as terminology. The text
    // "yes" is no JSON boolean, so the glossary does not become global.
    const ToolOutcome created = call("create_glossary", R"({"name":"Brand","kind":" TERMBASE ","is_global":"yes"})");
    const Json glossary = result_of(created);
    EXPECT_EQ(glossary.at("kind"), "terminology");
    EXPECT_EQ(glossary.at("is_global"), false);
    EXPECT_EQ(created.detail, "Brand");
    EXPECT_TRUE(std::holds_alternative<tool_effect::FileWritten>(*created.ui_effect));
    const std::string id(glossary.at("id").as_string());

    EXPECT_EQ(call("list_glossaries").detail, "1 glossaries");
    // Three terms are sent and two saved: the blank one is skipped without failing the others.
    const ToolOutcome saved = call(
        "upsert_glossary_terms",
        fmt::format(
            R"({{"glossary_id":"{}","terms":[{{"term":"Tarvelin"}},{{"term":"  "}},{{"term":"app","translations":{{"fr":"appli"}}}}]}})",
            id));
    EXPECT_EQ(saved.result, fmt::format(R"({{"ok":true,"glossary_id":"{}","saved_count":2}})", id));
    // The query ignores case and matches part of a term, so TARV finds Tarvelin and leaves out
    // app. A term saved without the setting is case sensitive.
    const Json terms =
        result_of(call("get_glossary_terms", fmt::format(R"({{"glossary_id":"{}","query":"TARV"}})", id)));
    ASSERT_EQ(terms.at("terms").as_array().size(), 1U);
    EXPECT_EQ(terms.at("terms").at(0).at("case_sensitive"), true);

    // The term is trimmed before it is matched and the number is passed over, so one of the two is
    // removed and app remains.
    const ToolOutcome deleted =
        call("delete_glossary_terms", fmt::format(R"({{"glossary_id":"{}","terms":[" Tarvelin ",1]}})", id));
    EXPECT_EQ(deleted.detail, "1 removed");
    EXPECT_EQ(call("get_glossary_terms", fmt::format(R"({{"glossary_id":"{}"}})", id)).detail, "1 terms");
    // An unknown glossary is an error, not a reason to create one.
    EXPECT_THAT(error_of(call("upsert_glossary_terms", R"({"glossary_id":"nope","terms":[{"term":"x"}]})")),
                testing::StartsWith("Failed to save glossary terms: "));
}

// What reaches every project waits for the user: a glossary asked for as global is the project's until they agree,
// and terms written into or removed from a global glossary stay as they were, the request going to the window.
TEST_F(StoreTools, WritesThatEveryProjectWouldSeeWaitForTheUser) {
    // The call succeeds with a glossary of the project, and the wish to make it global travels
    // separately in the effect.
    const ToolOutcome created = call("create_glossary", R"({"name":"Brand","is_global":true})");
    const Json glossary = result_of(created);
    EXPECT_EQ(glossary.at("is_global"), false);
    EXPECT_TRUE(glossary.as_object().contains("awaiting_user_consent"));
    // get_if gives null when the effect is of another kind, so the pointer is asserted before its
    // fields are read.
    const auto* make = std::get_if<tool_effect::GlobalGlossaryAsked>(&*created.ui_effect);
    ASSERT_TRUE(make);
    EXPECT_TRUE(make->make_global);
    EXPECT_EQ(make->glossary_name, "Brand");
    EXPECT_EQ(make->config_path, handle().config_path);

    // Opens the store directly and makes the glossary global, standing in for the user's consent,
    // then adds a term for the delete call to aim at.
    TranslationStore store = must(TranslationStore::open_default());
    const std::string id(glossary.at("id").as_string());
    must(set_glossary_scope(store, id, GlossaryScope::Global, std::nullopt, std::nullopt));
    must(upsert_glossary_terms(store, id, {{.term = "Tarvelin"}}, "test"));
    // The term ends in a parenthesis followed by a quote, so this raw string needs a delimiter of
    // its own.
    const ToolOutcome upserted = call(
        "upsert_glossary_terms", fmt::format(R"j({{"glossary_id":"{}","terms":[{{"term":"=HYPERLINK(1)"}}]}})j", id));
    const ToolOutcome deleted =
        call("delete_glossary_terms", fmt::format(R"({{"glossary_id":"{}","terms":["Tarvelin"]}})", id));
    // One check covers both calls: the new term is not there and Tarvelin has not been removed.
    EXPECT_THAT(must(list_glossary_terms(store, id, "")),
                testing::ElementsAre(testing::Field(&GlossaryTermRecord::term, "Tarvelin")))
        << "nothing written yet";
    // The request carries the terms themselves, so the window has what it needs to carry it out
    // later. make_global tells this request from the one to turn a glossary global.
    const auto* write = std::get_if<tool_effect::GlobalGlossaryAsked>(&*upserted.ui_effect);
    ASSERT_TRUE(write);
    EXPECT_FALSE(write->make_global);
    EXPECT_THAT(write->upserts, testing::ElementsAre(testing::Field(&GlossaryTermUpsert::term, "=HYPERLINK(1)")));
    const auto* remove = std::get_if<tool_effect::GlobalGlossaryAsked>(&*deleted.ui_effect);
    ASSERT_TRUE(remove);
    EXPECT_THAT(remove->deletions, testing::ElementsAre("Tarvelin"));
}

} // namespace
} // namespace tarvelin
