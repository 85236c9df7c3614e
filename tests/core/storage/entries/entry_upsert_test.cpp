/*
 * Checks that upserting entries keeps the locale files and the store in step. Each test writes
 * source files, loads a configuration, upserts a batch for one locale and then compares the files
 * on disk with the rows in the database. An upsert takes in the current files before it writes, so
 * most tests call no sync beforehand; those that do need the stored state to differ from the disk,
 * or to be known before a failure. Input that is refused must leave every file as it was.
 */
#include "core/storage/entries/entry_upsert.h"

#include "core/storage/project_fixture.h"
#include "core/storage/search/search.h"
#include "core/storage/sync/source_render.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace tarvelin {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::Field;
using testing::HasSubstr;
using testing::IsEmpty;

using EntryUpserts = ProjectStoreTest;

// Lets a test pass its entries as a braced list that names just the fields it sets; the others
// keep their defaults.
EntryBatch batch(std::string locale, std::vector<EntryUpsert> entries) {
    return {std::move(locale), std::move(entries)};
}

TEST_F(EntryUpserts, KeepWhatTheRowsDoNotHoldInItsPlace) {
    // Besides ordinary entries the text has comments, blank lines, an entry that does not parse
    // and a key given twice. An upsert of one entry must give all of this back byte for byte.
    const std::string original = "### Licence: MIT\n"
                                 "\n"
                                 "## Menu\n"
                                 "\n"
                                 "# Greets\n"
                                 "hello = Hello\n"
                                 "broken = { $x\n"
                                 "multi =\n"
                                 "    one\n"
                                 "\n"
                                 "    two\n"
                                 "-brand = Tarvelin\n"
                                 "dup = first\n"
                                 "dup = second\n"
                                 "bye = Bye\n";
    write("en/app.ftl", original);
    const TarvelinConfig config = load("'en'");
    const std::vector<Path> written =
        must(upsert_entries(store, boundary(), config, batch("en", {{.key = "bye", .body = "Goodbye"}})));
    EXPECT_THAT(written, ElementsAre(root / "l10n/en/app.ftl"));
    // The expected text is the original with one span exchanged: "bye = Bye" is 9 characters long.
    std::string expected = original;
    expected.replace(expected.find("bye = Bye"), 9, "bye = Goodbye");
    EXPECT_EQ(read("en/app.ftl"), expected);

    // The search opens the line the entry stands on now.
    const std::vector<SearchHit> hits = must(search_project(store, project().id, {"Goodbye"}));
    ASSERT_EQ(hits.size(), 1u);
    // The entry is on the fifteenth line of the text, counting blank lines and the broken entry.
    EXPECT_EQ(hits[0].line, 15u);

    // A key the file does not have yet goes to its end. A body of several lines starts below the
    // key, indented, and the comment and the attribute are written with it.
    must(upsert_entries(store, boundary(), config,
                        batch("en", {{.key = "added",
                                      .body = "first\nsecond",
                                      .attributes = {{"title", "T"}},
                                      .comment = "New",
                                      .file = "app.ftl"}})));
    EXPECT_EQ(read("en/app.ftl"), expected + "\n# New\nadded =\n    first\n    second\n    .title = T\n");
    const std::vector<SearchHit> attribute =
        must(search_project(store, project().id, {"T", {}, SearchDocType::Attribute}));
    // An attribute is found under the entry's key and its own name, joined by a dot.
    EXPECT_THAT(attribute, ElementsAre(Field(&SearchHit::entry_key, "added.title")));

    // A later sync finds nothing it has not stored.
    EXPECT_EQ(sync(config).files_parsed, 0u);
}

TEST_F(EntryUpserts, PlaceNewKeysWhereTheSourceHasThem) {
    // The source has one key in a file beside the locale's directory and one in a file nested
    // inside it. The French side has only an empty counterpart of the first.
    write("en.ftl", "flat = Flat\n");
    write("en/core/ui.ftl", "nested = Nested\n");
    write("fr.ftl", "");
    const TarvelinConfig config = load();
    must(upsert_entries(store, boundary(), config,
                        batch("fr", {{.key = "flat", .body = "Plat"},
                                     {.key = "nested", .body = "Imbriqué"},
                                     {.key = "nowhere", .body = "Nulle part"}})));
    // "flat" goes to the existing counterpart, "nested" to a new file at the same path under fr,
    // and "nowhere", which the source lacks, to messages.ftl.
    EXPECT_EQ(read("fr.ftl"), "flat = Plat\n");
    EXPECT_EQ(read("fr/core/ui.ftl"), "nested = Imbriqué\n");
    EXPECT_EQ(read("fr/messages.ftl"), "nowhere = Nulle part\n");
    // The upsert also records where the translation came from.
    EXPECT_EQ(must(store.database().query_one("SELECT origin FROM translation_state WHERE entry_key = 'flat'", {},
                                              [](sql::Row& row) { return row.text(); })),
              "human");
}

TEST_F(EntryUpserts, WriteNothingForeign) {
    write("en.ftl", "a = A\n");
    std::filesystem::create_directories(dir / "outside");
    std::filesystem::create_directories(root / "l10n/fr");
    // A path through this link looks as if it were in the locale's directory, but a write would
    // land outside it.
    std::filesystem::create_directory_symlink(dir / "outside", root / "l10n/fr/link");
    write("fr/notes.txt", "my notes\n");
    const TarvelinConfig config = load();
    // In turn a file that is no source file, a path through the link, one that climbs out of the
    // locale's directory and an absolute one. The upsert succeeds each time but does not write to
    // the file named.
    for (const char* file : {"notes.txt", "link/x.ftl", "../en.ftl", "/tmp/x.ftl"})
        must(upsert_entries(store, boundary(), config,
                            batch("fr", {{.key = "a", .body = "A fr", .file = std::string(file)}})));
    must(upsert_entries(store, boundary(), config, batch("fr", {{.key = "a", .body = "A fr", .file = "./app.ftl"}})));
    EXPECT_EQ(read("fr/notes.txt"), "my notes\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "outside"));
    // The leading "./" is dropped, so the file is stored under one name and not under two
    // spellings.
    EXPECT_EQ(count("SELECT count(*) FROM source_files WHERE rel_path LIKE '%app.ftl'"), 1);
    EXPECT_EQ(read("fr/app.ftl"), "a = A fr\n");

    // From here on each call must fail, and the listing taken now shows at the end that none of
    // them touched a file.
    const auto before = files();
    // Written as it stands, this key would become two lines of the file, the first an entry of its
    // own.
    EXPECT_THAT(error_text(upsert_entries(store, boundary(), config, batch("fr", {{.key = "a = x\nb", .body = "y"}}))),
                HasSubstr("not a valid message key"));
    EXPECT_THAT(error_text(upsert_entries(store, boundary(), config, batch("fr", {{.key = "my key", .body = "y"}}))),
                HasSubstr("not a valid message key"));
    EXPECT_THAT(error_text(upsert_entries(store, boundary(), config,
                                          batch("fr", {{.key = "k", .body = "y", .attributes = {{"a b", "c"}}}}))),
                HasSubstr("not a valid attribute name"));
    // The locale names a directory, and ".." would name the one above.
    EXPECT_THAT(error_text(upsert_entries(store, boundary(), config, batch("..", {{.key = "k", .body = "y"}}))),
                HasSubstr("invalid locale identifier '..'"));
    EXPECT_THAT(error_text(upsert_entries(store, boundary(), config, batch("de", {{.key = "k", .body = "y"}}))),
                HasSubstr("not configured"));
    EXPECT_EQ(files(), before);
}

TEST_F(EntryUpserts, RefuseAKeyThatTheSourceSyntaxCannotHold) {
    write("en.ftl", "a = A\n");
    // Both formats get a source file, so that the configuration can be loaded for either.
    write("en.mf2", "a = A\n");
    const struct {
        // What is allowed depends on the format: Fluent takes no dot in a key and no leading
        // underscore or hyphen, and the line format takes no dot at the end and no space.
        std::string_view format;
        std::string key;
    } refused[] = {{"fluent", "a.b"}, {"fluent", "_x"}, {"fluent", "-term"}, {"icu_v2", "z."}, {"icu_v2", "a b"}};
    for (const auto& [format, key] : refused) {
        SCOPED_TRACE(key);
        const auto before = files();
        EXPECT_THAT(error_text(upsert_entries(store, boundary(), load("'en'", "en", format),
                                              batch("en", {{.key = key, .body = "x"}}))),
                    HasSubstr("not a valid message key"));
        EXPECT_EQ(files(), before);
    }
    // A dot is part of a key in the line format.
    must(upsert_entries(store, boundary(), load("'en'", "en", "icu_v2"), batch("en", {{.key = "a.b", .body = "x"}})));
    EXPECT_EQ(read("en/messages.mf2"), "a.b = x\n");
}

TEST_F(EntryUpserts, LeaveAFileAloneThatChangedSinceTheSync) {
    write("en.ftl", "a = A\n");
    write("fr.ftl", "a = A fr\n");
    const TarvelinConfig config = load();
    // The sync stores what the file holds now, so the write after it makes disk and store
    // disagree.
    sync(config);
    write("fr.ftl", "a = edited\n");
    const ProjectRecord record = project();
    // Writing the locale out directly skips the reading that an upsert does first, so it meets the
    // edited file and has to refuse.
    const Result<std::vector<Path>> written = store.transaction(
        [&] { return materialize_locale(store.database(), boundary(), record, root / "l10n", "fr"); });
    EXPECT_THAT(error_text(written), HasSubstr("changed on disk"));
    EXPECT_EQ(read("fr.ftl"), "a = edited\n");

    // An upsert reads the file first, and keeps the edit.
    must(upsert_entries(store, boundary(), config, batch("fr", {{.key = "b", .body = "B", .file = "fr.ftl"}})));
    EXPECT_EQ(read("fr.ftl"), "a = edited\nb = B\n");
}

TEST_F(EntryUpserts, CountEveryEntryInTheDefaultMessage) {
    write("en.mf2", "a = A\n");
    const TarvelinConfig config = load("'en', 'fr'", "en", "icu_v2");
    // The same key twice in one batch: the later entry wins, and its empty body is written as
    // {{}}. The message still counts 2, since it goes by entries and not by distinct keys.
    must(upsert_entries(store, boundary(), config, batch("fr", {{.key = "a", .body = "x"}, {.key = "a", .body = ""}})));
    EXPECT_EQ(read("fr.mf2"), "a = {{}}\n");
    EXPECT_EQ(must(store.database().query_one("SELECT message FROM lattiq_changes ORDER BY id DESC LIMIT 1", {},
                                              [](sql::Row& row) { return row.text(); })),
              "Update 2 key(s) in fr");
    // An empty batch is no error and writes no file.
    EXPECT_THAT(must(upsert_entries(store, boundary(), config, batch("fr", {}))), IsEmpty());
}

TEST_F(EntryUpserts, LeaveFilesAndStoreAsTheyWereWhenTheDiskIsFull) {
    write("en.ftl", "a = A\n");
    write("fr.ftl", "a = A fr\n");
    const TarvelinConfig config = load();
    sync(config);
    // The size limit set below cannot be raised again, so it is set in a child process and leaves
    // the test process as it was.
    const pid_t child = fork();
    if (child == 0) {
        // By default this signal ends a process that writes past the limit. Ignored, it lets the
        // write fail with an error, as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        // Too little for the new text, wherever it is written first.
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The child opens the store for itself, because an SQLite connection must not be carried
        // across a fork.
        auto opened = TranslationStore::open_at(store.db_path());
        const auto written = opened.and_then([&](TranslationStore& child_store) {
            return upsert_entries(child_store, boundary(), config,
                                  batch("fr", {{.key = "a", .body = std::string(200 * 1024, 'x'), .file = "fr.ftl"}}));
        });
        // Leaves without running the destructors and exit handlers copied from the parent, which
        // still owns the fixture. The status is 0 when the write did not succeed, which is the
        // outcome wanted.
        _exit(written ? 1 : 0);
    }
    int status = 0;
    // Waiting also makes sure that the child is done before the files and the store are read.
    waitpid(child, &status, 0);
    // A child ended by a signal fails the check too, as it did not exit by itself.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read("fr.ftl"), "a = A fr\n");
    // The store took nothing of the failed write.
    EXPECT_EQ(count("SELECT count(*) FROM entries WHERE raw_body LIKE 'xxx%'"), 0);
    // Nothing to parse means that the stored state still matches the files on disk.
    EXPECT_EQ(sync(config).files_parsed, 0u);
}

} // namespace
} // namespace tarvelin
