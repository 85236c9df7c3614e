#include "core/compile/boundary.h"

#include "base/file_descriptor.h"
#include "base/file_status.h"
#include "core/compile/compiler.h"
#include "core/compile/outputs.h"
#include "core/compile/seeding.h"
#include "core/config/rewrite_loss.h"
#include "core/config/workspace.h"
#include "support/environment.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {
namespace {

namespace fs = std::filesystem;
using namespace test;
using testing::AllOf;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::Optional;

/// A project beside a folder of the user's, with the program's own files below the project, where a repository could
/// name them.
class Writers : public testing::Test {
protected:
    Writers()
        : data_dir("TARVELIN_DATA_DIR", (project / "data").native()),
          lock_dir("TARVELIN_LOCK_DIR", (project / "locks").native()),
          home("HOME", project.path().native()) {
        project.write("data/tarvelin.db", "store");
        project.write("locks/app-0123.lock", "lock");
        project.write(".config/tarvelin/gui_settings.json", "{}");
        project.write("locales/en.ftl", "hi = Hi\n");
        user.write("secret.env", "TOKEN=hunter2\n");
        user.write("shared/keep.txt", "mine\n");
        fs::create_directory_symlink(user.path(), project / "out");
        project.write("a/b/c/keep.txt", "");
        fs::create_directory_symlink(user.path(), project / "a/b/away");
        fs::create_symlink(user / "secret.env", project / "a/secret.ftl");
        fs::create_hard_link(user / "secret.env", project / "a/hard.ftl");
        fs::create_hard_link(project / "data/tarvelin.db", project / "a/store.ftl");
    }

    ProjectBoundary boundary(std::span<const OutsideFolder> allowed = {}) const {
        return ProjectBoundary::of_project(project.path(), allowed);
    }

    TempDir project;
    TempDir user;
    ScopedEnv data_dir;
    ScopedEnv lock_dir;
    ScopedEnv home;
};

using Writer = std::function<Result<>(const ProjectBoundary&, const Path&)>;

// Every way the program touches a project's files: build outputs are staged and put in place, the assistant's writes,
// upserts, editor saves and the import's files replace, seeding and new files create, target removal removes.
const std::vector<std::pair<std::string, Writer>> kWriters{
    {"replace", [](const ProjectBoundary& b, const Path& p) { return b.replace(p, "x = 1\n", Durability::Cached); }},
    {"stage",
     [](const ProjectBoundary& b, const Path& p) -> Result<> {
         TRY_ASSIGN(StagedFile staged, b.stage(p, "x = 1\n", Durability::Cached));
         return staged.commit();
     }},
    {"stage in background",
     [](const ProjectBoundary& b, const Path& p) -> Result<> {
         const std::vector<HashedPart> parts{{6, wide_hash("x = 1\n")}};
         TRY_ASSIGN(StagedFile staged,
                    b.stage_in_background(
                        p, [](const TextSink& sink) { sink("x = 1\n"); }, Durability::Cached, parts));
         return staged.commit();
     }},
    {"create", [](const ProjectBoundary& b, const Path& p) { return b.create_new(p, "x = 1\n"); }},
    {"remove", [](const ProjectBoundary& b, const Path& p) { return b.remove(p); }},
};

TEST_F(Writers, EveryWriterRefusesEveryPathThatLeadsOutAndTellsWhy) {
    struct Case {
        std::string path;
        std::string told;
    };
    const std::vector<Case> cases{
        {"../" + user.path().filename().native() + "/shared/new.ftl", "outside the project"},
        {(user / "shared/new.ftl").native(), "outside the project"},
        {"out/new.ftl", "through the link " + display_path(project / "out")},
        {"a/b/away/new.ftl", "through the link " + display_path(project / "a/b/away")},
        {"a/b/away/shared/keep.txt", "through the link"},
        {"a/secret.ftl", "through the link " + display_path(project / "a/secret.ftl")},
        {".git/hooks/pre-commit", "version-control folder (.git)"},
        {".hg/hgrc", "version-control folder (.hg)"},
        {"sub/.svn/entries", "version-control folder (.svn)"},
        {".bzr/branch.conf", "version-control folder (.bzr)"},
        {"_darcs/prefs", "version-control folder (_darcs)"},
        {"data/tarvelin.db", "program's own files"},
        {"data/tarvelin.db-wal", "program's own files"},
        {"data/tarvelin.db-shm", "program's own files"},
        {"locks/app-0123.lock", "program's own files"},
        {".config/tarvelin/gui_settings.json", "program's own files"},
    };
    const auto project_before = project.snapshot();
    const auto user_before = user.snapshot();
    for (const auto& [name, write] : kWriters) {
        for (const Case& example : cases) {
            const Path path = project / example.path;
            const Result<> written = write(boundary(), path);
            ASSERT_FALSE(written) << name << " " << example.path;
            EXPECT_THAT(written.error().text(), HasSubstr(example.told)) << name << " " << example.path;
        }
    }
    EXPECT_EQ(user.snapshot(), user_before);
    EXPECT_EQ(project.snapshot(), project_before);
    EXPECT_FALSE(fs::exists(project / ".hg"));
}

TEST_F(Writers, InsideTheProjectEachWriterDoesItsWorkAndAHardLinkIsReplacedNotWrittenThrough) {
    for (const auto& [name, write] : kWriters) {
        const Path path = project / "locales" / name / "new.ftl";
        if (name == "remove")
            project.write(path.lexically_relative(project.path()), "old\n");
        ASSERT_TRUE(write(boundary(), path)) << name;
        EXPECT_EQ(fs::exists(path), name != "remove") << name;
    }
    // A second name of a file outside, as an archive can make: the project's name gets the new text, the file stays.
    ASSERT_TRUE(boundary().replace(project / "a/hard.ftl", "x = 1\n", Durability::Cached));
    ASSERT_TRUE(boundary().replace(project / "a/store.ftl", "x = 1\n", Durability::Cached));
    EXPECT_EQ(user.read("secret.env"), "TOKEN=hunter2\n");
    EXPECT_EQ(project.read("data/tarvelin.db"), "store");
}

TEST_F(Writers, NoSourceIsReadThroughALinkOutOrFromAnotherNameOfTheProgramsFiles) {
    EXPECT_THAT(error_text(boundary().read_text(project / "a/secret.ftl")), HasSubstr("through the link"));
    EXPECT_THAT(error_text(boundary().read_text(project / "a/store.ftl")), HasSubstr("kept out"));
    const std::vector<Path> paths{project / "a/store.ftl", project / "locales/en.ftl"};
    EXPECT_FALSE(boundary().read_texts(paths));
}

TEST_F(Writers, AFileStagedInTheBackgroundIsReadAsWrittenAndLeavesNothingBesideItsPlaceUncommitted) {
    const Path path = project / "out-here/all.xcstrings";
    const std::vector<HashedPart> parts{{3, wide_hash("one")}, {3, wide_hash("two")}};
    const TextPrinter print = [](const TextSink& sink) {
        sink("one");
        sink("two");
    };
    {
        Result<StagedFile> staged = boundary().stage_in_background(path, print, Durability::Cached, parts);
        ASSERT_TRUE(staged);
        EXPECT_EQ(staged->digest(), TextDigest::of_parts(parts));
        EXPECT_EQ(must(staged->read()), "onetwo");
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::is_empty(project / "out-here"));
    {
        // Let go while its write may still be under way.
        ASSERT_TRUE(boundary().stage_in_background(path, print, Durability::Cached, parts));
    }
    EXPECT_TRUE(fs::is_empty(project / "out-here"));
}

// A file of every locale written after an edit copies the parts that stayed from the file it replaces while that
// file lies as the build before left it, and is printed whole once anyone else replaced or wrote it, or where its parts
// are not those the build before wrote.
TEST_F(Writers, AFileOfPartsCopiesThePartsThatStayedOnlyFromTheFileItReplacesAsWritten) {
    const Path path = project / "out-here/all.xcstrings";
    // Pieces that shrink one after another, read back into buffers that held larger ones, and one piece changed.
    std::vector<std::string> before{"head 1\n"};
    for (char piece = 'a'; piece < 'j'; ++piece)
        before.push_back(std::string(300'000 - 30'000 * static_cast<std::size_t>(piece - 'a'), piece));
    before.push_back("tail\n");
    std::vector<std::string> after = before;
    after[0] = "head 2\n";
    after[5] = std::string(1000, 'z');
    const auto joined = [](const std::vector<std::string>& texts) {
        std::string text;
        for (const std::string& part : texts)
            text += part;
        return text;
    };
    std::vector<std::uint64_t> sizes;
    std::vector<bool> same;
    for (std::size_t part = 0; part < before.size(); ++part) {
        sizes.push_back(before[part].size());
        same.push_back(part != 0 && part != 5);
    }
    const auto parts_of = [](const std::vector<std::string>& texts) {
        std::vector<HashedPart> parts;
        for (const std::string& text : texts)
            parts.push_back({text.size(), wide_hash(text)});
        return parts;
    };
    const auto printer = [](const std::vector<std::string>& texts, bool* printed) -> TextPrinter {
        return [texts, printed](const TextSink& sink) {
            if (printed)
                *printed = true;
            std::ranges::for_each(texts, sink);
        };
    };
    struct Case {
        std::string what;
        /// Done to the file once the build before wrote it.
        std::function<void()> meanwhile;
        /// Done to the parts that build is known to have written.
        std::function<void(ReplacedParts&)> known;
        bool copies = true;
    };
    // Where it copies, the parts that changed are printed alone.
    const std::vector<std::size_t> changed{0, 5};
    // Its pages dropped from memory, as the kernel drops them once memory grows short, the file is not read from the
    // disk: a part not in memory is printed alone, the first one read among them; which others are depends on how
    // soon the kernel's read ahead brings them back.
    const auto drop_from_memory = [&] {
        const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(::fdatasync(file.get()), 0);
        ASSERT_EQ(::posix_fadvise(file.get(), 0, 0, POSIX_FADV_DONTNEED), 0);
    };
    const std::string other_text = joined(before);
    const std::vector<Case> cases{
        {"as written", [] {}, [](ReplacedParts&) {}},
        {"no longer in memory", drop_from_memory, [](ReplacedParts&) {}},
        {"the same text put in its place", [&] { fs::rename(project.write("out-here/other", other_text), path); },
         [](ReplacedParts&) {}, false},
        {"written at its end", [&] { project.write("out-here/all.xcstrings", other_text + "more"); },
         [](ReplacedParts&) {}, false},
        {"a part taken of another size", [] {},
         [](ReplacedParts& known) {
             known.sizes[1] += 1;
             known.sizes[2] -= 1;
         },
         false},
        {"other parts", [] {}, [](ReplacedParts& known) { known.sizes.pop_back(); }, false},
    };
    for (const Case& example : cases) {
        must(must(boundary().stage_in_background(path, printer(before, nullptr), Durability::Cached, parts_of(before)))
                 .commit());
        // The look a build takes of its outputs once they are in place.
        const std::optional<TakenStatus> look = look_at_file(path);
        ASSERT_TRUE(look);
        example.meanwhile();
        // Printed side by side.
        std::mutex printing;
        std::vector<std::size_t> printed_parts;
        ReplacedParts known{
            .look = *look, .sizes = sizes, .same = same, .print_part = [&](std::size_t part, const TextSink& sink) {
                const std::lock_guard lock(printing);
                printed_parts.push_back(part);
                sink(after.at(part));
            }};
        example.known(known);
        bool printed_whole = false;
        must(must(boundary().stage_in_background(path, printer(after, &printed_whole), Durability::Cached,
                                                 parts_of(after), std::make_shared<const ReplacedParts>(known)))
                 .commit());
        EXPECT_EQ(project.read("out-here/all.xcstrings"), joined(after)) << example.what;
        EXPECT_EQ(printed_whole, !example.copies) << example.what;
        std::ranges::sort(printed_parts);
        if (example.what == "no longer in memory")
            EXPECT_TRUE(std::ranges::includes(printed_parts, std::vector<std::size_t>{0, 1, 5})) << example.what;
        else
            EXPECT_EQ(printed_parts, example.copies ? changed : std::vector<std::size_t>()) << example.what;
    }
}

// The parts that an edit changed are printed alone, wherever they lie and however many there are, and the file is the
// parts in their order: the parts copied between them, before the first and after the last.
TEST_F(Writers, AFileOfPartsPrintsTheChangedPartsInTheirPlaceAmongThoseCopied) {
    const Path path = project / "out-here/all.xcstrings";
    constexpr std::size_t kParts = 14;
    const auto text_of = [](std::size_t part, char letter) {
        return std::string(20'000 + 1'000 * part, static_cast<char>(letter + part % 20));
    };
    const auto parts_of = [](const std::vector<std::string>& texts) {
        std::vector<HashedPart> parts;
        for (const std::string& text : texts)
            parts.push_back({text.size(), wide_hash(text)});
        return parts;
    };
    const auto joined = [](const std::vector<std::string>& texts) {
        std::string text;
        for (const std::string& part : texts)
            text += part;
        return text;
    };
    const std::vector<std::vector<std::size_t>> changes{
        {}, {0}, {kParts - 1}, {6}, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {2, 3, 9, 12, 13}, {1, 5, 6, 7, 8, 9, 10, 11, 12}};
    for (const std::vector<std::size_t>& changed : changes) {
        std::vector<std::string> before;
        for (std::size_t part = 0; part < kParts; ++part)
            before.push_back(text_of(part, 'a'));
        std::vector<std::string> after = before;
        for (const std::size_t part : changed)
            after[part] = text_of(part, 'A') + "changed";
        must(must(boundary().stage_in_background(
                      path, [&](const TextSink& sink) { std::ranges::for_each(before, sink); }, Durability::Cached,
                      parts_of(before)))
                 .commit());
        const std::optional<TakenStatus> look = look_at_file(path);
        ASSERT_TRUE(look);
        std::mutex printing;
        std::vector<std::size_t> printed;
        ReplacedParts known{.look = *look, .print_part = [&](std::size_t part, const TextSink& sink) {
                                const std::lock_guard lock(printing);
                                printed.push_back(part);
                                sink(after.at(part));
                            }};
        for (std::size_t part = 0; part < kParts; ++part) {
            known.sizes.push_back(before[part].size());
            known.same.push_back(std::ranges::find(changed, part) == changed.end());
        }
        must(must(boundary().stage_in_background(
                      path, [](const TextSink&) { ADD_FAILURE() << "printed whole"; }, Durability::Cached,
                      parts_of(after), std::make_shared<const ReplacedParts>(known)))
                 .commit());
        const std::string label = fmt::format("changed {}", fmt::join(changed, ","));
        EXPECT_EQ(project.read("out-here/all.xcstrings"), joined(after)) << label;
        std::ranges::sort(printed);
        EXPECT_EQ(printed, changed) << label;
    }
}

TEST_F(Writers, ALinkThatAppearsAfterTheBoundaryWasMadeIsNotFollowed) {
    for (const auto& [name, write] : kWriters) {
        project.write("late/x/keep.txt", "");
        const ProjectBoundary opened = boundary();
        fs::remove_all(project / "late/x");
        fs::create_directory_symlink(user.path(), project / "late/x");
        EXPECT_FALSE(write(opened, project / "late/x/keep.txt")) << name;
        EXPECT_FALSE(opened.read(project / "late/x/shared/keep.txt")) << name;
        EXPECT_FALSE(opened.read(project / "late/x/shared/keep.txt", Access::Write)) << name;
        fs::remove(project / "late/x");
    }
    EXPECT_EQ(user.read("shared/keep.txt"), "mine\n");
    EXPECT_FALSE(fs::exists(user / "keep.txt"));
}

TEST_F(Writers, EmptiedFoldersGoUpToWhatHoldsAnythingAndNeverThroughALinkNorTheBoundarysOwnFolders) {
    const Path outputs = project / ".." / user.path().filename() / "outputs";
    fs::create_directories(user / "outputs/web/de");
    const std::vector<OutsideFolder> allowed{
        must(folder_as_allowed(project.path(), {.folder = outputs, .access = Access::Write}))};
    fs::create_directories(project / "out-of-use/deep/deeper");
    fs::create_directories(project / "a/b/c/emptied");
    fs::create_directories(project / "inner/deep");
    fs::create_directory_symlink(project / "inner", project / "a/inside");
    fs::create_directories(user / "unasked");
    const ProjectBoundary opened = boundary(allowed);

    // Up to the project's folder, which stays even when nothing is left in it of what was removed.
    ASSERT_TRUE(opened.remove_emptied_folders(project / "out-of-use/deep/deeper"));
    EXPECT_FALSE(fs::exists(project / "out-of-use"));
    // Up to the first folder that holds anything: `c` holds a file.
    ASSERT_TRUE(opened.remove_emptied_folders(project / "a/b/c/emptied"));
    EXPECT_FALSE(fs::exists(project / "a/b/c/emptied"));
    EXPECT_TRUE(fs::exists(project / "a/b/c/keep.txt"));
    // Up to the highest folder asked for, and no further.
    fs::create_directories(project / "x/y/z");
    ASSERT_TRUE(opened.remove_emptied_folders(project / "x/y/z", project / "x/y"));
    EXPECT_FALSE(fs::exists(project / "x/y"));
    EXPECT_TRUE(fs::exists(project / "x"));
    EXPECT_TRUE(opened.remove_emptied_folders(project / "x", project / "x/y")) << "above the highest: nothing";
    EXPECT_TRUE(fs::exists(project / "x"));
    // An allowed folder stays as the project's does.
    ASSERT_TRUE(opened.remove_emptied_folders(outputs / "web/de"));
    EXPECT_FALSE(fs::exists(user / "outputs/web"));
    EXPECT_TRUE(fs::exists(user / "outputs"));
    ASSERT_TRUE(opened.remove_emptied_folders(project.path()));
    EXPECT_TRUE(fs::exists(project.path()));

    // A link at any level, leading inside or out, is neither removed nor passed through.
    EXPECT_THAT(error_text(opened.remove_emptied_folders(project / "a/inside/deep")), HasSubstr("through the link"));
    EXPECT_THAT(error_text(opened.remove_emptied_folders(project / "a/inside")), HasSubstr("through the link"));
    EXPECT_THAT(error_text(opened.remove_emptied_folders(project / "a/b/away/unasked")), HasSubstr("through the link"));
    EXPECT_TRUE(fs::exists(project / "inner/deep"));
    EXPECT_TRUE(fs::is_symlink(project / "a/inside"));
    EXPECT_THAT(error_text(opened.remove_emptied_folders(user / "unasked")), HasSubstr("outside the project"));
    EXPECT_TRUE(fs::exists(user / "unasked"));
}

TEST_F(Writers, AnAnswerHoldsTheFolderItsAccessAndNothingTheProgramResolved) {
    const Path shared = project / ".." / user.path().filename() / "shared";
    const Landing before = boundary().land(shared / "fr.ftl", Access::Write);
    const std::optional<OutsideFolder> asked = boundary().folder_to_allow(shared, before);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->folder, shared.lexically_normal()) << "as the configuration names it";
    EXPECT_EQ(asked->access, Access::Write);
    const OutsideFolder answer = must(folder_as_allowed(project.path(), *asked));
    const std::vector<OutsideFolder> allowed{answer};

    EXPECT_TRUE(boundary(allowed).replace(shared / "fr.ftl", "x = 1\n", Durability::Cached));
    // Allowed for writing outputs, not for reading sources; and the other way round.
    EXPECT_THAT(boundary(allowed).land(shared / "keep.txt", Access::Read).where(), HasSubstr("only for writing"));
    OutsideFolder reading = answer;
    reading.access = Access::Read;
    EXPECT_THAT(error_text(ProjectBoundary::of_project(project.path(), std::vector{reading})
                               .replace(shared / "fr.ftl", "", Durability::Cached)),
                HasSubstr("only for reading"));

    // Another folder under the same name is not the one allowed: asked about again, with what it is now.
    fs::rename(user / "shared", user / "was-shared");
    fs::create_directory(user / "shared");
    const Landing after = boundary(allowed).land(shared / "fr.ftl", Access::Write);
    EXPECT_FALSE(after.allowed());
    const std::optional<OutsideFolder> again = boundary(allowed).folder_to_allow(shared, after);
    ASSERT_TRUE(again);
    EXPECT_NE(again->identity, answer.identity);
    EXPECT_THAT(error_text(folder_as_allowed(project.path(), *asked)), HasSubstr("took its place"));

    // Replaced by a link to the home folder: refused, and never offered.
    const TempDir elsewhere;
    fs::remove(user / "shared");
    fs::create_directory_symlink(elsewhere.path(), user / "shared");
    const Landing linked = boundary(allowed).land(shared / "autostart.desktop", Access::Write);
    EXPECT_FALSE(linked.allowed());
    EXPECT_EQ(boundary(allowed).folder_to_allow(shared, linked), std::nullopt);
    EXPECT_FALSE(boundary(allowed).replace(shared / "autostart.desktop", "x", Durability::Cached));
    EXPECT_THAT(elsewhere.snapshot(), IsEmpty());
}

TEST_F(Writers, OnlyAFolderTheConfigurationNamesIsOffered) {
    // A link inside the project, or one below an outside folder, is refused and named, never offered; nor is the
    // folder above a file that a target names.
    const Path outside = project / ".." / user.path().filename();
    for (const auto& [configured, file] : std::vector<std::pair<Path, Path>>{
             {project / "out", project / "out/fr.ftl"},
             {project / "a", project / "a/secret.ftl"},
             {Path(), outside / "x.pth"},
         }) {
        const Landing landing = boundary().land(file, Access::Write);
        ASSERT_FALSE(landing.allowed()) << file;
        const std::optional<Path> named = configured.empty() ? std::nullopt : std::optional(configured);
        EXPECT_EQ(boundary().folder_to_allow(named, landing), std::nullopt) << file;
    }
    const Landing secret = boundary().land(project / "a/secret.ftl", Access::Read);
    EXPECT_EQ(secret.link, project / "a/secret.ftl");
    EXPECT_EQ(secret.link_target, canonical_or_given(user / "secret.env"));
}

// The build, end to end: a target on the program's own files is refused alone; one on a file of the sources' format in
// the source folder, of a configured language or not, stops the build before it writes anything.
TEST_F(Writers, ABuildNeverWritesTheProgramsFilesNorAFileOfTheSourcesFormat) {
    project.write("locales/xx.ftl", "mine = Mine\n");
    const auto write_config = [&](std::vector<TargetConfig> targets) {
        const TarvelinConfig config{.project = {"Demo", SourceFormat::Fluent, "en", {"de"}},
                                    .targets = std::move(targets)};
        project.write("tarvelin.toml", must(config.to_toml_string()));
    };
    const auto before = project.snapshot();
    write_config({{"store", TargetFormat::Csv, "data/tarvelin.db"},
                  {"journal", TargetFormat::Csv, "data/tarvelin.db-wal"},
                  {"settings", TargetFormat::Csv, ".config/tarvelin/gui_settings.json"},
                  {"lock", TargetFormat::Csv, "locks/app-0123.lock"},
                  {"hg", TargetFormat::IcuV1, ".hg"},
                  {"web", TargetFormat::IcuV1, "web"}});
    const WrittenOutputs written =
        must(write_build_outputs(must(compile_project_with_protected(project.path(), {}, std::nullopt, {}))));
    ASSERT_EQ(written.refused.size(), 5U);
    for (const RefusedTarget& refused : written.refused) {
        EXPECT_THAT(refused.error.text(), testing::AnyOf(HasSubstr("program's own files"), HasSubstr("(.hg)")));
        EXPECT_EQ(refused.refusal.folder_to_allow, std::nullopt);
    }
    EXPECT_TRUE(fs::exists(project / "web/en.json"));
    fs::remove_all(project / "web");
    auto expected = before;
    expected["tarvelin.toml"] = project.read("tarvelin.toml");
    EXPECT_EQ(project.snapshot(), expected);

    // What only a shell or a browser would understand is told, and nothing is made of it.
    write_config({{"tilde", TargetFormat::IcuV1, "~/out"},
                  {"variable", TargetFormat::IcuV1, "$HOME/out"},
                  {"url", TargetFormat::IcuV1, "file:///tmp/out"},
                  {"nul", TargetFormat::Csv, Path(std::string("nulled\0x.csv", 12))}});
    const WrittenOutputs mistaken =
        must(write_build_outputs(must(compile_project_with_protected(project.path(), {}, std::nullopt, {}))));
    ASSERT_EQ(mistaken.refused.size(), 4U);
    EXPECT_THAT(mistaken.refused[0].error.text(), HasSubstr("only a shell expands"));
    EXPECT_THAT(mistaken.refused[1].error.text(), HasSubstr("names a variable"));
    EXPECT_THAT(mistaken.refused[2].error.text(), HasSubstr("is a URL"));
    EXPECT_THAT(mistaken.refused[3].error.text(), HasSubstr("NUL"));
    EXPECT_FALSE(fs::exists(project / "~") || fs::exists(project / "$HOME") || fs::exists(project / "file:") ||
                 fs::exists(project / "nulled"));

    write_config({{"web", TargetFormat::IcuV1, "web"}, {"table", TargetFormat::Csv, "locales/xx.ftl"}});
    EXPECT_THAT(
        error_text(write_build_outputs(must(compile_project_with_protected(project.path(), {}, std::nullopt, {})))),
        HasSubstr("would overwrite a source file"));
    EXPECT_EQ(project.read("locales/xx.ftl"), "mine = Mine\n");
    EXPECT_FALSE(fs::exists(project / "web"));
}

// Adding a language judges every file it would make before it makes one: none lands through a link, and a source folder
// allowed for reading asks to be allowed for writing.
TEST_F(Writers, SeedingALanguageWritesNothingWhereItMayNotAndSaysWhereToAsk) {
    project.write("locales/en/main.ftl", "hi = Hi\n");
    const TempDir autostart;
    fs::create_directory_symlink(autostart.path(), project / "locales/fr");
    const TarvelinConfig config{.project = {"Demo", SourceFormat::Fluent, "en", {"en", "de"}}};
    std::vector<Refusal> refused;
    EXPECT_THAT(error_text(seed_target_locale_from_source(boundary(), config, "fr", &refused)), HasSubstr("refused"));
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused[0].path, project / "locales/fr/main.ftl");
    EXPECT_EQ(refused[0].landing.link, project / "locales/fr");
    EXPECT_EQ(refused[0].folder_to_allow, std::nullopt);
    EXPECT_THAT(autostart.snapshot(), IsEmpty());
    EXPECT_FALSE(fs::exists(project / "locales/fr.ftl"));

    // Sources read from beside the project: seeding there needs the folder allowed for writing too.
    user.write("shared/en/main.ftl", "hi = Hi\n");
    TarvelinConfig outside = config;
    outside.project.source_dir = user / "shared";
    const std::vector<OutsideFolder> reading{must(folder_as_allowed(project.path(), {user / "shared", Access::Read}))};
    refused.clear();
    EXPECT_FALSE(seed_target_locale_from_source(boundary(reading), outside, "de", &refused));
    ASSERT_EQ(refused.size(), 1U);
    ASSERT_TRUE(refused[0].folder_to_allow);
    EXPECT_EQ(refused[0].folder_to_allow->access, Access::Write);
    EXPECT_FALSE(fs::exists(user / "shared/de"));
    std::vector<OutsideFolder> both = reading;
    both.push_back(must(folder_as_allowed(project.path(), *refused[0].folder_to_allow)));
    EXPECT_THAT(must(seed_target_locale_from_source(boundary(both), outside, "de")),
                testing::ElementsAre(user / "shared/de/main.ftl"));
}

/// What a reader of a project's configuration shows of a file: its error, or what it understood.
using Reader = std::function<std::string(const Path& file)>;

template <class T>
std::string shown(const Result<T>& read, const std::function<std::string(const T&)>& understood) {
    return read ? understood(*read) : read.error().full_text();
}

// Every way the program reads a project's own file by its name: the configuration as a project, as a draft, as a
// manifest and as a workspace's member, what rewriting it would lose, a source and an output shown again.
const std::vector<std::pair<std::string, Reader>> kReaders{
    {"configuration",
     [](const Path& file) {
         return shown<TarvelinConfig>(TarvelinConfig::load(file),
                                      [](const TarvelinConfig& config) { return config.project.name; });
     }},
    {"draft",
     [](const Path& file) {
         return shown<TarvelinConfigDraft>(TarvelinConfigDraft::load(file),
                                           [](const TarvelinConfigDraft& draft) { return draft.project.name; });
     }},
    {"manifest",
     [](const Path& file) {
         return shown<TarvelinManifest>(TarvelinManifest::load(file.parent_path()), [](const TarvelinManifest& read) {
             return std::get<TarvelinConfigDraft>(read).project.name;
         });
     }},
    {"workspace member",
     [](const Path& file) {
         const Path workspace = file.parent_path().parent_path();
         must(replace_file(workspace / "tarvelin.toml", "[workspace]\nmembers = [\"member\"]\n"));
         return shown<TarvelinManifest>(TarvelinManifest::load(workspace), [&](const TarvelinManifest&) {
             return error_text(check_workspace_member(file));
         });
     }},
    {"rewrite loss",
     [](const Path& file) {
         return shown<ConfigRewriteLoss>(config_rewrite_loses(file), [](const ConfigRewriteLoss&) { return "read"; });
     }},
    {"source",
     [](const Path& file) {
         return shown<std::string>(ProjectBoundary::of_project(file.parent_path(), {}).read_text(file),
                                   [](const std::string& text) { return text; });
     }},
    {"output read back",
     [](const Path& file) {
         return shown<std::string>(ProjectBoundary::of_project(file.parent_path(), {}).read(file, Access::Write),
                                   [](const std::string& text) { return text; });
     }},
};

TEST_F(Writers, NoReaderFollowsALinkOutOrShowsAByteOfWhatItLeadsTo) {
    user.write("credentials", "[default]\naws_secret_access_key = hunter2\n");
    user.write("valid.toml", "[project]\nname = \"hunter2\"\nsource_locale = \"en\"\n");
    const ScopedEnv secret("TARVELIN_TEST_SECRET", "hunter2");
    const std::string away = "../../../../" + user.path().filename().native();
    // Where the configuration's name leads, from cases/<n>/member/tarvelin.toml.
    const std::vector<std::string> targets{
        (user / "credentials").native(), (user / "valid.toml").native(), "/proc/self/environ", away + "/valid.toml",
        "../../../a/b/away/credentials",
    };
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const Path file = project / fmt::format("cases/{}/member/tarvelin.toml", i);
        fs::create_directories(file.parent_path());
        fs::create_symlink(targets[i], file);
        for (const auto& [name, read] : kReaders) {
            const std::string text = read(file);
            EXPECT_THAT(text, Not(HasSubstr("hunter2"))) << name << " " << targets[i];
            EXPECT_THAT(text, AllOf(HasSubstr(display_path(file)), HasSubstr("refused"))) << name << " " << targets[i];
        }
    }

    // A link that stays inside is the project's own file.
    project.write("cases/inside/member/real.toml", "[project]\nname = \"Shop\"\nsource_locale = \"en\"\n");
    fs::create_symlink("real.toml", project / "cases/inside/member/tarvelin.toml");
    for (const auto& [name, read] : kReaders)
        EXPECT_THAT(read(project / "cases/inside/member/tarvelin.toml"), Not(HasSubstr("refused"))) << name;
}

TEST(PathMistakes, AreToldForWhatOnlyAShellOrABrowserWouldUnderstand) {
    for (const std::string_view path : {"~/out", "$HOME/out", "${XDG}/x", "file:///tmp/x", "https://x.test/y"})
        EXPECT_TRUE(path_mistake(path)) << path;
    EXPECT_THAT(path_mistake(std::string_view("out\0x", 5)), Optional(HasSubstr("NUL")));
    for (const std::string_view path : {"build/out", "../res", "/srv/po", "price$", "a~b", "c:/x"})
        EXPECT_EQ(path_mistake(path), std::nullopt) << path;
}

} // namespace
} // namespace tarvelin
