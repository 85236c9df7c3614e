#include "base/file_descriptor.h"
#include "base/files.h"
#include "base/wide_hash.h"

#include "support/results.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fmt/format.h>

namespace tarvelin {
namespace {

namespace fs = std::filesystem;
using namespace test;
using testing::ElementsAre;
using testing::Pair;

TEST(Files, ReplacingKeepsTheLinkAndTheModeAndHandsBackTheFileReplaced) {
    const TempDir dir;
    fs::permissions(dir.write("real/en.mf2", "old"), fs::perms(0640));
    fs::create_symlink("real/en.mf2", dir / "link.mf2");

    FileDescriptor replaced;
    must(replace_file(dir / "link.mf2", "new", Durability::Cached, &replaced));

    EXPECT_TRUE(fs::is_symlink(dir / "link.mf2"));
    EXPECT_EQ(fs::status(dir / "real/en.mf2").permissions(), fs::perms(0640));
    EXPECT_THAT(dir.snapshot(), ElementsAre(Pair("link.mf2", "new"), Pair("real/en.mf2", "new")));
    std::string before(8, '\0');
    before.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::pread(replaced.get(), before.data(), 8, 0))));
    EXPECT_EQ(before, "old");
}

TEST(Files, AReadIntoABufferGivenBackHoldsTheNewFileAlone) {
    const TempDir dir;
    // Large enough for the buffer to be kept; shorter, longer and far longer than the file read before.
    const std::string first(1'500'000, 'a');
    const std::vector<std::string> next{std::string(1'200'000, 'b') + "end", std::string(1'600'000, 'c') + "end",
                                        std::string(4'000'000, 'd')};
    std::string read = must(read_file(dir.write("first.txt", first)));
    EXPECT_EQ(read, first);
    for (std::size_t i = 0; i < next.size(); ++i) {
        give_back_read_buffer(std::move(read));
        read = must(read_file(dir.write(fmt::format("next-{}.txt", i), next[i])));
        EXPECT_EQ(read, next[i]) << i;
    }
}

TEST(Files, TwoReadsAfterTwoBuffersGivenBackEachHoldTheirOwnFile) {
    const TempDir dir;
    // As an edit's sync and compile each read the file while the texts they replace are held: two buffers given back,
    // then two reads, of a size either buffer fits and of one only the larger does.
    const std::string small(1'100'000, 's');
    const std::string large(2'000'000, 'l');
    std::string first = must(read_file(dir.write("small.txt", small)));
    std::string second = must(read_file(dir.write("large.txt", large)));
    give_back_read_buffer(std::move(first));
    give_back_read_buffer(std::move(second));
    const std::string larger = std::string(1'900'000, 'm') + "end";
    const std::string smaller = std::string(1'050'000, 'n') + "end";
    const std::string read_smaller = must(read_file(dir.write("smaller.txt", smaller)));
    const std::string read_larger = must(read_file(dir.write("larger.txt", larger)));
    EXPECT_EQ(read_smaller, smaller);
    EXPECT_EQ(read_larger, larger);
}

TEST(Files, AnOpenFileHoldsTheBytesOnlyWhenItsWholeContentsAreThem) {
    const TempDir dir;
    // Over several of the pieces it is read in, changed in the last.
    const std::string large(700 * 1024, 'a');
    const std::string large_changed = large.substr(0, large.size() - 1) + "b";
    struct Case {
        std::string on_disk, compared;
        bool holds;
    };
    const std::vector<Case> cases{
        {"", "", true},          {"same", "same", true}, {"same", "sam", false},        {"sam", "same", false},
        {"same", "sane", false}, {large, large, true},   {large, large_changed, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Path path = dir.write(fmt::format("{}.txt", i), cases[i].on_disk);
        const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_EQ(holds_bytes(file, cases[i].compared), cases[i].holds) << i;
        // Read from its start whatever was read of it before.
        if (cases[i].holds) {
            EXPECT_EQ(must(read_open_file(file, path)), cases[i].compared) << i;
        }
    }
    const FileDescriptor folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_FALSE(holds_bytes(folder, ""));
    EXPECT_FALSE(holds_bytes(FileDescriptor(), ""));
}

TEST(Files, ALinkPlantedUnderTheTemporaryNameIsNotFollowed) {
    const TempDir dir;
    const Path file = dir.write("out/en.json", "old");
    const Path victim = dir.write("victim", "precious");
    // Names count up within the process, so the next one is predictable.
    const std::string name = temp_output_path(file).filename();
    const std::size_t dot = name.rfind('.', name.size() - std::string_view(".tarvelin.tmp").size() - 1);
    const std::string next =
        name.substr(0, dot + 1) + std::to_string(std::stoul(name.substr(dot + 1)) + 1) + ".tarvelin.tmp";
    fs::create_symlink(victim, dir / "out" / next);

    EXPECT_EQ(error_text(replace_file(file, "new")), "I/O error at " + file.string() + ": File exists");
    EXPECT_EQ(dir.read("victim"), "precious");
    EXPECT_EQ(dir.read("out/en.json"), "old");
}

TEST(Files, AWriteThatRunsOutOfRoomChangesNothing) {
    const TempDir dir;
    const Path file = dir.write("en.mf2", "old");
    rlimit usual{};
    getrlimit(RLIMIT_FSIZE, &usual);
    const rlimit tiny{4, usual.rlim_max};
    std::signal(SIGXFSZ, SIG_IGN);

    setrlimit(RLIMIT_FSIZE, &tiny);
    const Result<> written = replace_file(file, "far too long");
    setrlimit(RLIMIT_FSIZE, &usual);

    EXPECT_EQ(error_text(written), "I/O error at " + file.string() + ": File too large");
    EXPECT_THAT(dir.snapshot(), ElementsAre(Pair("en.mf2", "old")));
}

// A file that replaces another is written out on a thread of its own as it is written: the pieces land in their order
// whatever their sizes, and a write that fails part of the way leaves the file replaced as it was.
TEST(Files, ALargeFileWrittenInPiecesReplacesTheOldWholeOrNotAtAll) {
    const TempDir dir;
    const Path file = dir.write("out/catalog.json", "old");
    const FileDescriptor folder = must(open_folder_beneath(dir.path(), "out", false));
    // Pieces of a few bytes, as a printer gives an entry at a time, small ones, one larger than a stretch of the
    // write-out and more after it: 29 MB in all.
    std::vector<std::string> pieces;
    std::string expected;
    for (std::size_t piece = 0; piece < 1200; ++piece) {
        const std::size_t size = piece == 150 ? 9'000'000 : piece % 3 != 0 ? piece % 7 : 50'000 + piece;
        pieces.emplace_back(size, static_cast<char>('a' + piece % 26));
        expected += pieces.back();
    }
    const TextPrinter print = [&](const TextSink& sink) { std::ranges::for_each(pieces, sink); };
    const Path beside = must(write_beside_at(folder.get(), "catalog.json", print, Durability::Cached, file));
    must(rename_into_place_at(folder.get(), beside, "catalog.json", file));
    EXPECT_EQ(dir.read("out/catalog.json"), expected);

    rlimit usual{};
    getrlimit(RLIMIT_FSIZE, &usual);
    const rlimit limited{12'000'000, usual.rlim_max};
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limited);
    const Result<Path> refused = write_beside_at(folder.get(), "catalog.json", print, Durability::Cached, file);
    setrlimit(RLIMIT_FSIZE, &usual);
    EXPECT_EQ(error_text(refused), "I/O error at " + file.string() + ": File too large");
    EXPECT_EQ(dir.snapshot().size(), 1U);
    EXPECT_EQ(dir.read("out/catalog.json").size(), expected.size());
}

TEST(Files, CreatingAndRenamingNeverReplace) {
    const TempDir dir;
    must(create_new_file(dir / "a", "first"));
    dir.write("b", "second");
    fs::create_symlink("elsewhere", dir / "dangling");

    for (const Result<>& refused : {create_new_file(dir / "a", "x"), create_new_file(dir / "dangling", "x"),
                                    rename_without_replacing(dir / "b", dir / "a")}) {
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().os_error(), std::errc::file_exists);
    }
    EXPECT_THAT(dir.snapshot(), ElementsAre(Pair("a", "first"), Pair("b", "second")));
}

// What is read or written inside an opened folder is what was opened: no link on the way or at the name is followed.
TEST(Files, WorkInsideAnOpenedFolderFollowsNoLink) {
    const TempDir dir;
    dir.write("real/sub/en.json", "inside");
    const Path victim = dir.write("victim", "precious");
    fs::create_directory_symlink("real", dir / "link");
    fs::create_symlink(victim, dir / "real/sub/linked.json");
    mkfifo((dir / "real/sub/pipe").c_str(), 0600);

    EXPECT_FALSE(open_folder_beneath(dir.path(), "link/sub", false));
    EXPECT_FALSE(open_folder_beneath(dir.path(), "link/new", true));
    EXPECT_FALSE(path_exists(dir / "real/new"));
    const FileDescriptor sub = must(open_folder_beneath(dir.path(), "real/sub", false));
    EXPECT_EQ(must(read_file_at(sub.get(), "en.json", "en.json")), "inside");
    for (const char* name : {"linked.json", "pipe"})
        EXPECT_FALSE(read_file_at(sub.get(), name, name)) << name;
    EXPECT_THAT(error_text(replace_file_at(sub.get(), "linked.json", "x", Durability::Cached, "linked.json")),
                testing::HasSubstr("a link appeared"));
    must(replace_file_at(must(open_folder_beneath(dir.path(), "real/made/deeper", true)).get(), "de.json", "new",
                         Durability::Cached, "de.json"));
    EXPECT_EQ(dir.read("real/made/deeper/de.json"), "new");
    EXPECT_EQ(dir.read("victim"), "precious");

    const FileDescriptor kernel = must(open_folder_beneath("/proc/self", "", false));
    EXPECT_THAT(error_text(read_file_at(kernel.get(), "environ", "environ")),
                testing::EndsWith("a file of the system"));
}

// A save that ends between exchanging its text with the file and judging the file it replaced leaves that file under
// the temporary's name, which carries the hash of what the save saw and the temporary's own inode. The sweep removes
// the save's own file and one that holds what it saw, and keeps any other beside the file, under a name that says so:
// it holds what another program wrote meanwhile.
TEST(Files, ASweepKeepsAnotherProgramsTextThatASaveLeftExchangedAndRemovesTheRest) {
    const TempDir dir;
    const pid_t ended = ::fork();
    if (ended == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    const std::string seen = "a = 1\n";
    const auto exchanged = [&](pid_t owner, int sequence, std::uint64_t inode) {
        return fmt::format(".main.ftl.{}.{}.{:016x}-{:016x}.tarvelin.tmp", owner, sequence, wide_hash(seen), inode);
    };
    dir.write("main.ftl", "a = 2\n");
    dir.write("main.ftl.from-another-program", "kept before\n");
    // The save's own file, before the exchange or put back after it, under the name it took.
    const Path own = dir.write("own", "a = 2, cut sh");
    const std::optional<FileIdentity> own_identity = identity_at(AT_FDCWD, own);
    ASSERT_TRUE(own_identity);
    const std::string own_name = exchanged(ended, 3, own_identity->inode);
    fs::rename(own, dir / own_name);
    struct Left {
        std::string name;
        std::string bytes;
        /// What it is after the sweep: gone, or the name it then has.
        std::optional<std::string> after;
    };
    const std::string unlike = fmt::format(".main.ftl.{}.7.{:016x}-zz.tarvelin.tmp", ended, 0);
    const std::vector<Left> left{
        {fmt::format(".main.ftl.{}.1.tarvelin.tmp", ended), "a = 2", std::nullopt},
        {exchanged(ended, 2, 0), seen, std::nullopt},
        {own_name, "a = 2, cut sh", std::nullopt},
        {exchanged(ended, 4, 0), "a = 1\nb = theirs\n", "main.ftl.from-another-program-2"},
        {exchanged(::getpid(), 5, 0), "a = 1\nb = a live save's\n", exchanged(::getpid(), 5, 0)},
        // pid 1 has run since the machine started, and the exchange was just now, whenever the file was written.
        {exchanged(1, 6, 0), "a = 1\nb = pid 1's\n", exchanged(1, 6, 0)},
        {unlike, "not ours", unlike},
    };
    for (const Left& file : left) {
        if (file.name != own_name)
            dir.write(file.name, file.bytes);
    }
    const timespec long_ago[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / exchanged(1, 6, 0)).c_str(), long_ago, 0), 0);

    const FileDescriptor folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const SweptTemporaries swept = remove_orphaned_temporaries(folder.get());
    std::map<std::string, std::string> expected{{"main.ftl", "a = 2\n"},
                                                {"main.ftl.from-another-program", "kept before\n"}};
    for (const Left& file : left) {
        if (file.after)
            expected[*file.after] = file.bytes;
    }
    EXPECT_EQ(dir.snapshot(), expected);
    EXPECT_THAT(swept.removed, testing::UnorderedElementsAre(left[0].name, left[1].name, left[2].name));
    ASSERT_EQ(swept.kept.size(), 1U);
    EXPECT_EQ(swept.kept[0].file, "main.ftl");
    EXPECT_EQ(swept.kept[0].kept, "main.ftl.from-another-program-2");
}

TEST(Files, ReadingRefusesWhatIsNotAUtf8File) {
    const TempDir dir;
    mkfifo((dir / "pipe").c_str(), 0600);
    EXPECT_THAT(error_text(read_text_file(dir.write("latin1", "caf\xE9"))), testing::EndsWith("valid UTF-8"));
    EXPECT_THAT(error_text(read_text_file(dir / "pipe")), testing::EndsWith("not a regular file"));
    EXPECT_THAT(error_text(read_text_file(dir.path())), testing::EndsWith("Is a directory"));
}

TEST(Paths, CompareByComponent) {
    EXPECT_TRUE(same_path("a/./b/", "a//b"));
    EXPECT_EQ(path_below("/app/plugin/x", "/app/"), Path("plugin/x"));
    EXPECT_FALSE(path_starts_with("/application", "/app"));
}

TEST(Paths, ResolveLinksPastMissingFolders) {
    const TempDir dir;
    dir.write("locales/en.ftl", "");
    fs::create_symlink("locales", dir / "out");
    fs::create_symlink("loop", dir / "loop");
    EXPECT_EQ(resolved_path(dir / "missing/../out/new.ftl"), dir / "locales/new.ftl");
    EXPECT_EQ(resolved_path(dir / "loop"), dir / "loop");
}

TEST(Paths, AResolverOfManyPathsResolvesEachAsAloneWhateverCameBefore) {
    const TempDir dir;
    dir.write("locales/en/a.ftl", "");
    dir.write("elsewhere/b.ftl", "");
    fs::create_symlink("locales", dir / "out");
    fs::create_symlink("../elsewhere", dir / "locales/away");
    fs::create_symlink(dir / "elsewhere/b.ftl", dir / "locales/en/linked.ftl");
    fs::create_symlink("gone.ftl", dir / "locales/en/dangling.ftl");
    fs::create_symlink("loop", dir / "locales/loop");
    const std::vector<Path> paths{
        dir / "locales/en/a.ftl",
        dir / "out/en/a.ftl",
        dir / "out/en/linked.ftl",
        dir / "locales/en/new.ftl",
        dir / "locales/en/dangling.ftl",
        dir / "out/away/b.ftl",
        dir / "locales/away/../x",
        dir / "locales/en/./a.ftl",
        dir / "locales/en/",
        dir / "missing/../out/n.ftl",
        dir / "locales/loop",
        dir / "locales/loop/x",
        dir / "locales/en/..",
        dir / "out",
        "relative/a.ftl",
    };
    // In order, and again after the folders of all of them were resolved.
    PathResolver resolver;
    for (int round = 0; round < 2; ++round) {
        for (const Path& path : paths)
            EXPECT_EQ(resolver.resolve(path), resolved_path(path)) << path << " round " << round;
    }
    // A link made since: the resolver knows folders, not the files in them.
    fs::remove(dir / "locales/en/a.ftl");
    fs::create_symlink(dir / "elsewhere/b.ftl", dir / "locales/en/a.ftl");
    EXPECT_EQ(resolver.resolve(dir / "locales/en/a.ftl"), dir / "elsewhere/b.ftl");
}

TEST(Error, ContextKeepsTheCausesWithoutRepeatingThem) {
    const TarvelinError error = TarvelinError::io("a.toml", "gone").with_context("failed to load a");
    EXPECT_EQ(error.text(), "failed to load a");
    EXPECT_EQ(error.full_text(), "failed to load a: I/O error at a.toml: gone");
}

} // namespace
} // namespace tarvelin
