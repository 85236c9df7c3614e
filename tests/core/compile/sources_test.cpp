/*
 * Covers the way from a project's source folder to its catalog: which files belong to a locale,
 * which are refused, how they are read within size limits and merged, and what a later load
 * reports as changed. The tests share a fixture, a temporary project with a configuration that a
 * test may alter before it calls in. Discovery and loading both work through a project boundary.
 * Paths that lead outside it come back as refusals and diagnostics, while a file that is not text
 * or is too large fails the whole load. Seeding is checked against discovery, so that copies land
 * where a load finds them.
 */
#include "core/compile/boundary.h"
#include "core/compile/catalog.h"
#include "core/compile/discovery.h"
#include "core/compile/seeding.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <fmt/format.h>

#include <fstream>
#include <functional>

namespace tarvelin {
namespace {

using namespace test;
using std::filesystem::create_symlink;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

// GoogleTest makes a new fixture object for every test, so changes to the folder or the
// configuration do not carry over.
class Sources : public testing::Test {
protected:
    /// The files discovered for a locale, relative to the source folder.
    std::vector<std::string> discovered(const std::string& tag) const {
        std::vector<std::string> files;
        const DiscoveredSources sources =
            must(discover_source_files(ProjectBoundary::of_project(root.path(), {}), config));
        for (const Path& file : sources.at(must(parse_langid(tag))))
            files.push_back(file.lexically_relative(root / "locales"));
        return files;
    }

    Result<std::vector<Path>> seed(std::string_view tag) const {
        return seed_target_locale_from_source(ProjectBoundary::of_project(root.path(), {}), config, tag);
    }

    TempDir root;
    // pt_br is not in its normal spelling and en is there twice, so tests that keep this list also
    // pass through the normalising and merging of configured locales. pt-BR comes first although
    // en is the source.
    TarvelinConfig config{.project = {"Demo", SourceFormat::Mf2, "en", {"pt_br", "en", "EN"}}};
};

TEST_F(Sources, AreFoundInComponentOrderAndIncludesOnlyAdd) {
    EXPECT_THAT(discovered("en"), IsEmpty());
    // Neither Loud.MF2 nor notes.txt is found at first: the extension is compared by case, and a
    // file of another kind needs an include.
    for (const char* file : {"en.mf2", "en/a-b.mf2", "en/a/z.mf2", "en/.hidden.mf2", "en/Loud.MF2", "en/a/notes.txt"})
        root.write(Path("locales") / file, "");
    // Paths are ordered component by component. As plain strings en/a-b.mf2 would precede
    // en/a/z.mf2, since - sorts before /, but the component a precedes a-b.mf2, and likewise en
    // precedes en.mf2.
    EXPECT_THAT(discovered("en"), ElementsAre("en/.hidden.mf2", "en/a/z.mf2", "en/a-b.mf2", "en.mf2"));

    config.project.include = {"en/*.MF2", "a/*.txt"};
    EXPECT_THAT(discovered("en"),
                ElementsAre("en/.hidden.mf2", "en/a/notes.txt", "en/a/z.mf2", "en/a-b.mf2", "en.mf2"));
    // A pattern that does not compile fails the load rather than being passed over.
    config.project.include = {"["};
    EXPECT_THAT(error_text(load_catalog(ProjectBoundary::of_project(root.path(), {}), config)),
                StartsWith("failed to parse glob pattern '['"));
}

// A locale's folder and file are found under its tag, with underscores as many tools write it, and as the
// configuration spells it.
TEST_F(Sources, EverySpellingOfALocaleReachesItsFiles) {
    // Three spellings count: the tag pt-BR, pt_BR with an underscore, and the configured pt_br.
    // PT-BR is none of them, so d.mf2 stays out.
    for (const char* file : {"pt-BR/a.mf2", "pt_BR/b.mf2", "pt_br/c.mf2", "pt_BR.mf2", "pt_br.mf2", "PT-BR/d.mf2"})
        root.write(Path("locales") / file, "");
    EXPECT_THAT(discovered("pt-BR"),
                ElementsAre("pt-BR/a.mf2", "pt_BR/b.mf2", "pt_BR.mf2", "pt_br/c.mf2", "pt_br.mf2"));
    const ProjectCatalog catalog = must(load_catalog(ProjectBoundary::of_project(root.path(), {}), config));
    // pt_br is configured first, so pt-BR is the front locale, and it gathers the five files of
    // all three spellings.
    EXPECT_EQ(catalog.locales.front().files.size(), 5U);
}

TEST_F(Sources, LinksAreFollowedOnlyDirectlyInTheSourceFolder) {
    const Path real = root.write("locales/store/app.mf2", "");
    create_symlink(real, root / "locales/pt-BR.mf2");
    create_symlink("store", root / "locales/pt-BR");
    // Inside a locale's folder links are skipped. The one to `.` would otherwise lead the walk
    // round in a circle.
    create_symlink(real, root / "locales/store/link.mf2");
    create_symlink(".", root / "locales/store/loop");
    root.write("locales/store/sub/deep.mf2", "");
    root.write("locales/en/a.mf2", "");
    EXPECT_THAT(discovered("pt-BR"), ElementsAre("pt-BR/app.mf2", "pt-BR/sub/deep.mf2", "pt-BR.mf2"));

    // Where they land: the linked file where it leads, the files below the linked folder in the folder it leads to;
    // what a source's path only resembles is no source.
    const ProjectBoundary boundary = ProjectBoundary::of_project(root.path(), {});
    std::vector<Path> landings;
    for (const auto& [locale, files] : must(discover_source_files(boundary, config)))
        std::ranges::transform(files, std::back_inserter(landings), resolved_path);
    EXPECT_THAT(landings, testing::Contains(resolved_path(root / "locales/store/sub/deep.mf2")));
    // app.mf2 is reached twice, through the link pt-BR.mf2 and through the linked folder as
    // pt-BR/app.mf2.
    EXPECT_EQ(std::ranges::count(landings, resolved_path(real)), 2);
    const std::size_t sources = landings.size();
    // Near misses: folders, and an extension cut short or grown longer. The fourth,
    // locales/en/b.mf2, is the exception marked at index 3 below; it is never written, so its
    // answer rests on the path and not on a file being there.
    for (const char* other : {"locales/store/sub", "locales/store/app.mf", "locales/store/app.mf2x", "locales/en/b.mf2",
                              "locales/store/loop", "locales/en", "locales/pt-BR.mf2x"})
        landings.push_back(resolved_path(root / other));
    std::vector<bool> expected(landings.size(), false);
    std::fill_n(expected.begin(), sources, true);
    // A file of the sources' format in the source folder is a source, whichever language has it, or none.
    expected[sources + 3] = true;
    EXPECT_EQ(must(land_on_sources(boundary, config, landings)), expected);
}

TEST_F(Sources, FilesLookedAtTogetherShowWhatEachShowsAlone) {
    namespace fs = std::filesystem;
    const TempDir outside;
    const Path secret = outside.write("secret.mf2", "");
    root.write("locales/en/a.mf2", "");
    root.write("locales/en/b.mf2", "");
    root.write("locales/en/sub/c.mf2", "");
    root.write("locales/store/d.mf2", "");
    root.write("locales/en/.git", "");
    fs::create_directories(root / "locales/en/folder.mf2");
    create_symlink(root / "locales/store/d.mf2", root / "locales/en/inside.mf2");
    create_symlink(secret, root / "locales/en/outside.mf2");
    create_symlink("/proc/self/environ", root / "locales/en/environ.mf2");
    fs::create_directory_symlink(root / "locales/store", root / "locales/de");
    fs::create_directory_symlink(outside.path(), root / "locales/fr");
    // Files of one folder are interleaved with others, one path comes twice and one goes through
    // `..`, so answers worked out folder by folder must still find their way back to the right
    // index.
    const std::vector<Path> paths{
        root / "locales/en/a.mf2",        root / "locales/en/inside.mf2",  root / "locales/en/b.mf2",
        root / "locales/en/sub/c.mf2",    root / "locales/en/a.mf2",       root / "locales/en/outside.mf2",
        root / "locales/en/environ.mf2",  root / "locales/en/missing.mf2", root / "locales/en/folder.mf2",
        root / "locales/en/.git",         root / "locales/de/d.mf2",       root / "locales/fr/secret.mf2",
        root / "locales/en/sub/../b.mf2",
    };
    const OutsideFolder answer = must(folder_as_allowed(root.path(), {outside.path(), Access::Read}));
    // The first round allows nothing outside the project, the second allows the outside folder for
    // reading.
    for (const std::vector<OutsideFolder>& allowed : {std::vector<OutsideFolder>{}, std::vector{answer}}) {
        const ProjectBoundary boundary = ProjectBoundary::of_project(root.path(), allowed);
        const std::vector<std::optional<TakenStatus>> together = boundary.look_all(paths);
        ASSERT_EQ(together.size(), paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const std::optional<TakenStatus> alone = boundary.look(paths[i]);
            EXPECT_EQ(together[i].has_value(), alone.has_value()) << paths[i] << " allowed " << allowed.size();
            if (together[i] && alone) {
                EXPECT_EQ(together[i]->status, alone->status) << paths[i];
            }
        }
        std::vector<bool> seen;
        std::ranges::transform(together, std::back_inserter(seen), &std::optional<TakenStatus>::has_value);
        // Only outside.mf2 and fr/secret.mf2 depend on the permission. The link to environ, the
        // missing file, the folder named like a source and .git show nothing in either round.
        const bool out = !allowed.empty();
        EXPECT_THAT(seen, ElementsAre(true, true, true, true, true, out, false, false, false, false, true, out, true));
    }
}

// The locales are walked side by side; their refusals still come in the locales' order, and a locale spelt twice in
// the configuration is refused once.
TEST_F(Sources, RefusalsComeInTheLocalesOrderAndOnceForALocaleSpeltTwice) {
    const TempDir outside;
    const Path secret = outside.write("secret.mf2", "");
    std::filesystem::create_directories(root / "locales/pt-BR");
    std::filesystem::create_directories(root / "locales/en");
    for (const char* link : {"locales/pt-BR/a.mf2", "locales/en/a.mf2", "locales/en.mf2"})
        create_symlink(secret, root / link);
    std::vector<Refusal> refused;
    // A refusal does not fail discovery: the result is still a success, and the list carries what
    // was left out.
    must(discover_source_files(ProjectBoundary::of_project(root.path(), {}), config, &refused));
    std::vector<std::string> paths;
    for (const Refusal& refusal : refused)
        paths.push_back(refusal.path.lexically_relative(root / "locales"));
    // en is configured twice but walked into the list once, so three links give three refusals.
    // The flat en.mf2 comes before the folder's file here, the reverse of the order in which
    // discovery lists sources.
    EXPECT_THAT(paths, ElementsAre("pt-BR/a.mf2", "en.mf2", "en/a.mf2"));
}

// A project someone else wrote may point its sources at the user's secrets; what lands outside is never read, and
// each refusal is an error that names the path and, where an answer could allow it, the folder to ask about.
TEST_F(Sources, WhatLeadsOutOfTheProjectIsRefusedAndNamed) {
    namespace fs = std::filesystem;
    const TempDir outside;
    // Canonical, because lexically_relative below only compares text: a link in the temporary
    // folder's own path could otherwise give a wrong way up and out.
    const Path away = canonical_or_given(outside.path());
    const Path secret = outside.write("secret.mf2", "password = DB_PASSWORD=hunter2\n");
    const Path here = canonical_or_given(root.path());
    // Only the cases that configure the source folder itself outside expect a folder to allow.
    // Those that lead out through a link expect none.
    const struct {
        std::string_view name;
        // Run in the loop after the source tree has been made anew, so a case need only add what
        // sets it apart.
        std::function<void()> arrange;
        Path refused;
        std::string reason;
        std::optional<Path> to_allow;
    } cases[] = {
        {"a locale file linked to the environment",
         [&] { create_symlink("/proc/self/environ", root / "locales/en.mf2"); }, root / "locales/en.mf2",
         "lies among the system's files", std::nullopt},
        {"a locale file linked to a secret beside the project",
         [&] { create_symlink(secret, root / "locales/en.mf2"); }, root / "locales/en.mf2",
         "leads outside the project through the link " + display_path(root / "locales/en.mf2"), std::nullopt},
        {"a locale folder linked out",
         [&] {
             // The loop has just made this folder, and a link cannot be created over it. It is
             // still empty, so a plain remove is enough.
             fs::remove(root / "locales/en");
             fs::create_directory_symlink(away, root / "locales/en");
         },
         root / "locales/en", "leads outside the project through the link " + display_path(root / "locales/en"),
         std::nullopt},
        {"a link inside a locale folder", [&] { create_symlink(secret, root / "locales/en/main.mf2"); },
         root / "locales/en/main.mf2",
         "leads outside the project through the link " + display_path(root / "locales/en/main.mf2"), std::nullopt},
        {"a source folder up and out",
         [&] { config.project.source_dir = Path("..") / away.lexically_relative(here.parent_path()); },
         root / ".." / away.lexically_relative(here.parent_path()), "lies outside the project", away},
        {"an absolute source folder", [&] { config.project.source_dir = away; }, away, "lies outside the project",
         away},
    };
    for (const auto& example : cases) {
        // remove_all deletes links without following them, so the outside folder and its file
        // survive from one case to the next.
        fs::remove_all(root / "locales");
        fs::create_directories(root / "locales/en");
        config.project.source_dir = "locales";
        example.arrange();
        std::vector<Refusal> refused;
        const ProjectCatalog catalog =
            must(load_catalog(ProjectBoundary::of_project(root.path(), {}), config, &refused));
        // The load succeeds with an empty source locale: a refusal leaves out the refused path and
        // shows up as a diagnostic, not as a failed result.
        EXPECT_TRUE(catalog.source_resource()->messages.empty()) << example.name;
        ASSERT_EQ(refused.size(), 1U) << example.name;
        EXPECT_EQ(refused[0].path, example.refused) << example.name;
        const std::optional<OutsideFolder>& asked = refused[0].folder_to_allow;
        EXPECT_EQ(asked ? std::optional(asked->folder) : std::nullopt, example.to_allow) << example.name;
        if (asked) {
            EXPECT_EQ(asked->access, Access::Read);
            EXPECT_TRUE(asked->identity) << "the folder as it was shown";
        }
        ASSERT_FALSE(catalog.diagnostics.empty()) << example.name;
        const CompilerDiagnostic& first = catalog.diagnostics.front();
        EXPECT_EQ(first.severity, Severity::Error) << example.name;
        EXPECT_FALSE(first.file) << "a jump to it would open what was refused";
        EXPECT_THAT(first.message,
                    StartsWith(fmt::format("source {} {}", display_path(example.refused), example.reason)))
            << example.name;
    }

    // Once the user allows the folder, it is read.
    config.project.source_dir = away;
    // secret.mf2 is not the name of a configured locale, so it would not be discovered, while
    // en.mf2 is the source locale's flat file. Its one line makes the one message expected below.
    fs::rename(secret, away / "en.mf2");
    const std::vector<OutsideFolder> allowed{must(folder_as_allowed(root.path(), {away, Access::Read}))};
    std::vector<Refusal> refused;
    const ProjectCatalog catalog =
        must(load_catalog(ProjectBoundary::of_project(root.path(), allowed), config, &refused));
    EXPECT_THAT(refused, IsEmpty());
    EXPECT_EQ(catalog.source_resource()->messages.size(), 1U);
}

TEST_F(Sources, AFileThatIsNotTextOrLargerThanAnyServedFailsTheLoad) {
    std::string large;
    // Stops one line past 32 MiB, which is told as 32.0 MB. The size so far goes into the key, so
    // no key repeats.
    while (large.size() <= (std::size_t{32} << 20))
        large += fmt::format("m{} = Un message de six mots ici\n", large.size());
    // (text, what the failure says of the file).
    for (const auto& [text, told] :
         {std::pair<std::string, std::string>{"a = \xFF", "stream did not contain valid UTF-8"},
          {large, "holds 32.0 MB, more than the 32 MB a source file may hold"}}) {
        // Both cases write the same path, so the large text replaces the invalid one.
        const Path file = root.write("locales/en.mf2", text);
        EXPECT_THAT(error_text(load_catalog(ProjectBoundary::of_project(root.path(), {}), config)),
                    StartsWith(fmt::format("I/O error at {}: {}", file.string(), told)));
    }
}

/// The bytes that this process has read so far, from files and pipes alike.
std::uint64_t bytes_read() {
    // The rchar field counts the bytes that read calls return, even when they come from the page
    // cache, so reading a file written moments ago still shows.
    std::ifstream io("/proc/self/io");
    std::string field;
    std::uint64_t value = 0;
    // Each line is a name and a number, taken in pairs until the wanted one.
    while (io >> field >> value) {
        if (field == "rchar:")
            return value;
    }
    // Reached when the file cannot be opened or has no such field.
    return 0;
}

// A file larger than any served fails the load before it or any other source is read.
TEST_F(Sources, AFileLargerThanAnyServedFailsTheLoadUnread) {
    config.project.locales = {"en", "fr"};
    std::string part;
    while (part.size() < (std::size_t{2} << 20))
        part += fmt::format("m{} = Un message de six mots ici\n", part.size());
    root.write("locales/en.mf2", "m0 = A message\n");
    const Path large = root.write("locales/fr/a.mf2", part);
    ProjectBoundary boundary = ProjectBoundary::of_project(root.path(), {});
    // Lowering the limit to 1 MiB lets a file of 2 MiB stand for the oversized one.
    boundary.limit_sources({.file_bytes = std::size_t{1} << 20});
    const std::uint64_t before = bytes_read();
    EXPECT_THAT(error_text(load_catalog(boundary, config)),
                StartsWith(fmt::format("I/O error at {}: holds 2.0 MB, more than the 1 MB a source file may hold",
                                       large.string())));
    // Half the file leaves room for other reads in between, /proc/self/io among them, and is still
    // well below what reading the large file would add.
    EXPECT_LT(bytes_read() - before, part.size() / 2);
}

// Files each within the largest served, which hold together more than a project's sources may, fail the load before
// any is read; one fewer loads.
TEST_F(Sources, FilesThatHoldMoreTogetherThanAProjectMayFailTheLoad) {
    config.project.locales = {"en", "fr"};
    std::string part;
    // Just over 600 KiB each: below the 1 MiB limit for one file, but two make about 1200 KiB,
    // told as 1.2 MB.
    while (part.size() <= (std::size_t{600} << 10))
        part += fmt::format("m{} = Un message de six mots ici\n", part.size());
    root.write("locales/en.mf2", part);
    root.write("locales/fr/a.mf2", part);
    ProjectBoundary boundary = ProjectBoundary::of_project(root.path(), {});
    boundary.limit_sources({.file_bytes = std::size_t{1} << 20, .project_bytes = std::size_t{1} << 20});
    // No single file is over its limit, so the error names the source folder instead.
    EXPECT_THAT(error_text(load_catalog(boundary, config)),
                StartsWith(fmt::format("I/O error at {}: its sources hold 1.2 MB, more than the 1 MB a project's "
                                       "sources may hold together",
                                       (root / "locales").string())));
    // The small file brings the sum back to a little over 600 KiB, and the same boundary, with the
    // same limits, now lets the load through.
    root.write("locales/fr/a.mf2", "m0 = Un message\n");
    EXPECT_EQ(must(load_catalog(boundary, config)).locales.size(), 2U);
}

TEST_F(Sources, ALocaleOfManyFilesIsReadInItsOrderAndTheFirstFileThatIsNotTextIsTheOneTold) {
    config.project.locales = {"en"};
    // More files than one step of the reading takes, so that they are read side by side.
    std::vector<std::string> keys;
    for (int i = 0; i < 40; ++i) {
        // Two digits make the order of names the order of numbers: without the zero, part-10 would
        // come before part-2.
        root.write(fmt::format("locales/en/part-{:02}.mf2", i), fmt::format("k{} = Text {}\n", i, i));
        keys.push_back(fmt::format("k{}", i));
    }
    const ProjectBoundary boundary = ProjectBoundary::of_project(root.path(), {});
    KeptCatalog kept = must(load_catalog_after(boundary, config, nullptr, {}));
    // Refers to `kept` itself, so each call shows what the latest load put there.
    const auto loaded_keys = [&] {
        std::vector<std::string> loaded;
        for (const auto& [id, message] : kept.catalog.locales.at(0).messages)
            loaded.push_back(id);
        return loaded;
    };
    EXPECT_EQ(loaded_keys(), keys);
    // Just written, no status is settled: every file is read and hashed again, and each is found as it was.
    kept = must(load_catalog_after(boundary, config, nullptr, std::move(kept)));
    EXPECT_EQ(kept.changes, std::vector<LocaleChange>{LocaleChange::Kept});
    EXPECT_EQ(loaded_keys(), keys);

    // Part 31 is spoilt first and part 13 second, so neither the order of writing nor whichever
    // read fails first may decide: the error names the file that is earlier in the locale's order.
    root.write("locales/en/part-31.mf2", "a = \xFF");
    const Path first = root.write("locales/en/part-13.mf2", "a = \xFF");
    EXPECT_THAT(error_text(load_catalog_after(boundary, config, nullptr, std::move(kept))),
                StartsWith("I/O error at " + first.string()));
}

TEST_F(Sources, LaterDuplicateWinsInTheEarlierPlaceAndIsAnError) {
    // hi stands in both files, while new is repeated inside b.mf2 alone. The merged hi keeps its
    // first place from a.mf2 but takes its value from b.mf2.
    const ProjectCatalog catalog = must(build_catalog_from_sources(
        config, {{"en", {{"a.mf2", "hi = A\nbye = Bye\n"}, {"b.mf2", "hi = B\nnew = 1\nnew = 2\n"}}}}));
    const LocaleResource& en = *catalog.source_resource();
    EXPECT_THAT(en.files, ElementsAre("a.mf2", "b.mf2"));
    EXPECT_EQ(en.messages.front().second.value, Pattern{{Text{"B"}}});
    // The repeat within one file comes first, then the one between files. Each entry holds the
    // earlier position, then the later one.
    EXPECT_THAT(en.duplicates, ElementsAre(DuplicateKeyOccurrence{"en", "new", {"b.mf2", 2, 1}, {"b.mf2", 3, 1}},
                                           DuplicateKeyOccurrence{"en", "hi", {"a.mf2", 1, 1}, {"b.mf2", 1, 1}}));
    ASSERT_EQ(catalog.diagnostics.size(), 2U);
    // The error points at the later occurrence, in b.mf2, which is also the one whose value won.
    EXPECT_EQ(catalog.diagnostics[1], (CompilerDiagnostic{Severity::Error,
                                                          WarningCode::BundleValidation,
                                                          {},
                                                          {},
                                                          "en",
                                                          "hi",
                                                          "b.mf2",
                                                          1,
                                                          1,
                                                          "duplicate message key 'hi' in locale 'en'"}));
}

TEST_F(Sources, ATermInTwoFilesMergesSilentlyButFailsValidation) {
    config.project.source_format = SourceFormat::Fluent;
    const ProjectCatalog catalog =
        must(build_catalog_from_sources(config, {{"en", {{"a.ftl", "-t = A\n"}, {"b.ftl", "-t = B\n"}}}}));
    // The later file wins for a term as well. The map's key is the name without its leading dash.
    EXPECT_EQ(catalog.source_resource()->terms.at("t").value, Pattern{{Text{"B"}}});
    EXPECT_THAT(catalog.source_resource()->duplicates, IsEmpty());
    // No duplicate entry is made for the term, so the validation's message is the only sign of the
    // repeat.
    EXPECT_THAT(catalog.diagnostics, ElementsAre(testing::Field(&CompilerDiagnostic::message, StartsWith("Fluent "))));
}

TEST_F(Sources, ConfiguredLocalesComeFirstAndOnce) {
    const std::vector<SourceFile> files{{"x.mf2", "hi = Hi"}};
    std::vector<std::pair<std::string, std::size_t>> sizes;
    const ProjectCatalog catalog =
        must(build_catalog_from_sources(config, {{"fr", files}, {"de", files}, {"pt_BR", files}}));
    for (const LocaleResource& resource : catalog.locales)
        sizes.emplace_back(resource.locale.tag(), resource.messages.size());
    // Configured locales keep their order, with EN folded into en. The others follow by tag, de
    // before fr although they were given the other way round. The files given under pt_BR do not
    // reach the locale configured as pt_br, which stays at 0 messages.
    EXPECT_EQ(sizes, (decltype(sizes){{"pt-BR", 0}, {"en", 0}, {"de", 1}, {"fr", 1}}));
    // A name that is no locale tag fails the whole build.
    EXPECT_FALSE(build_catalog_from_sources(config, {{"?", files}}));
}

TEST_F(Sources, SeedingCopiesWhatIsAbsentWhereDiscoveryLooks) {
    root.write("locales/en.mf2", "flat");
    root.write("locales/en/app.mf2", "app");
    root.write("locales/en/ui/menu.mf2", "menu");
    root.write("locales/pt-BR/app.mf2", "translated");

    // The tag is trimmed and normalised to pt-BR before paths are made from it. Only newly made
    // files are returned, so app.mf2, already translated, is absent from the list and keeps its
    // text.
    EXPECT_THAT(must(seed(" pt_BR ")), ElementsAre(root / "locales/pt-BR/ui/menu.mf2", root / "locales/pt-BR.mf2"));
    EXPECT_THAT(discovered("pt-BR"), ElementsAre("pt-BR/app.mf2", "pt-BR/ui/menu.mf2", "pt-BR.mf2"));
    EXPECT_EQ(root.read("locales/pt-BR/ui/menu.mf2"), "menu");
    EXPECT_EQ(root.read("locales/pt-BR/app.mf2"), "translated");
    // A second run finds every file in place and copies nothing.
    EXPECT_THAT(must(seed("pt-BR")), IsEmpty());
}

TEST_F(Sources, SeedingWithoutSourcesMakesTheFolder) {
    // A source locale without files is no error; the result is just an empty list.
    EXPECT_THAT(must(seed("fr")), IsEmpty());
    EXPECT_TRUE(is_folder(root / "locales/fr"));
}

TEST_F(Sources, SeedingCannotBeLedOutOfTheSourceFolder) {
    root.write("locales/en.mf2", "flat");
    // The link dangles: a check that follows it would find fr.mf2 absent, and a copy made through
    // it would create `elsewhere` outside the source folder.
    create_symlink(root / "elsewhere", root / "locales/fr.mf2");
    const auto before = root.snapshot();
    EXPECT_THAT(error_text(seed("../x")), StartsWith("invalid locale identifier '../x'"));
    // These succeed without copying anything: the link already takes the place of fr's file, the
    // blank holds no tag, and EN is the source locale itself.
    for (const char* tag : {"fr", " ", "EN"})
        EXPECT_THAT(must(seed(tag)), IsEmpty());
    EXPECT_EQ(root.snapshot(), before);
}

// Runs two chains of loads over the same edits: `parsed` hands its full catalog to the next load,
// while `digests` is cut down to digests after each step. Both must tell the same changes, and the
// second must give the same messages once it is parsed.
TEST_F(Sources, ALoadAfterAnotherTellsEachLocalesChangeWhetherTheOtherKeptItsParsedFormOrOnlyItsDigests) {
    config = {.project = {"Demo", SourceFormat::Fluent, "en", {"en", "de", "fr"}}};
    const ProjectBoundary boundary = ProjectBoundary::of_project(root.path(), {});
    using enum LocaleChange;
    // The writes add to what earlier steps left on disk, and the changes stand in configured
    // order: en, de, fr.
    struct Step {
        std::vector<std::pair<std::string, std::string>> writes;
        std::vector<LocaleChange> changes;
        bool has_diagnostics = false;
    };
    // Going from Hallo to Hallo! is SameKeys, but adding .title, renaming it to .label, adding the
    // term -brand or swapping the two messages of en is Changed. The first step has no load before
    // it, so all three locales are Changed.
    const std::vector<Step> steps = {
        {{{"en", "hi = Hi\nbye = Bye\n"}, {"de", "hi = Hallo\n"}, {"fr", "hi = Salut\n"}}, {Changed, Changed, Changed}},
        {{}, {Kept, Kept, Kept}},
        {{{"de", "hi = Hallo!\n"}}, {Kept, SameKeys, Kept}},
        {{{"de", "hi = Hallo!\n    .title = T\n"}}, {Kept, Changed, Kept}},
        {{{"de", "hi = Hallo!\n    .label = T\n"}, {"fr", "salut = Salut\n"}}, {Kept, Changed, Changed}},
        {{{"fr", "-brand = B\nsalut = Salut\n"}, {"en", "bye = Bye\nhi = Hi\n"}}, {Changed, Kept, Changed}},
        // An error in a locale that the next load leaves unparsed after digests: its diagnostics stay.
        {{{"fr", "-brand = B\nsalut = Salut\n!!\n"}}, {Kept, Kept, SameKeys}, true},
        {{{"de", "hi = Hallo?\n    .label = T\n"}}, {Kept, SameKeys, Kept}, true},
        // Written again with the same bytes.
        {{{"en", "bye = Bye\nhi = Hi\n"}}, {Kept, Kept, Kept}, true},
    };
    KeptCatalog parsed;
    KeptCatalog digests;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(fmt::format("step {}", i));
        for (const auto& [locale, text] : steps[i].writes)
            root.write(fmt::format("locales/{}.ftl", locale), text);
        parsed = must(load_catalog_after(boundary, config, nullptr, std::move(parsed)));
        digests = must(load_catalog_after(boundary, config, nullptr, std::move(digests)));
        EXPECT_EQ(parsed.changes, steps[i].changes);
        EXPECT_EQ(digests.changes, steps[i].changes);
        ASSERT_EQ(digests.catalog.locales.size(), 3U);
        // After digests, a locale whose files stayed is left unparsed, but the source, and parsed when asked for.
        for (std::size_t locale = 0; locale < 3; ++locale) {
            EXPECT_FALSE(parsed.catalog.locales[locale].unparsed);
            // At step 2 only de was edited: fr is Kept and left unparsed, de is parsed, and en,
            // the source, is parsed although it was kept. Step 0 has no digests to go by, so
            // nothing is left unparsed.
            EXPECT_EQ(digests.catalog.locales[locale].unparsed,
                      i > 0 && locale > 0 && steps[i].changes[locale] == Kept);
        }
        // Compared while locales are still unparsed, so the diagnostics of a kept locale must have
        // come along from the load before.
        EXPECT_EQ(digests.catalog.diagnostics.size(), parsed.catalog.diagnostics.size());
        EXPECT_EQ(parsed.catalog.diagnostics.empty(), !steps[i].has_diagnostics);
        // The copy has to be taken before parse_unparsed, which would leave it nothing to parse.
        const ProjectCatalog copy = must(digests.parsed_copy(boundary));
        must(digests.parse_unparsed(boundary));
        for (std::size_t locale = 0; locale < 3; ++locale) {
            EXPECT_EQ(digests.catalog.locales[locale].messages, parsed.catalog.locales[locale].messages);
            EXPECT_EQ(digests.catalog.locales[locale].files, parsed.catalog.locales[locale].files);
            EXPECT_EQ(copy.locales[locale].messages, parsed.catalog.locales[locale].messages);
            EXPECT_FALSE(copy.locales[locale].unparsed);
        }
        // Prepares the next step's load: the source keeps its messages, and the other two locales
        // lose theirs.
        digests.keep_digests_only();
        EXPECT_EQ(digests.catalog.locales[0].messages, parsed.catalog.locales[0].messages);
        EXPECT_TRUE(digests.catalog.locales[1].unparsed && digests.catalog.locales[2].unparsed);
        EXPECT_THAT(digests.catalog.locales[1].messages, IsEmpty());
    }
}

} // namespace
} // namespace tarvelin
