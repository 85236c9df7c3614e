#include "gui/studio/source_document.h"

#include "base/files.h"

#include "gui/studio/shown_file_model.h"
#include "support/faults/disk_faults.h"
#include "support/other_writer.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <random>
#include <thread>

namespace tarvelin {
namespace {

using namespace test;
using namespace std::chrono_literals;

/// Short enough for a run of many writes, and still some ticks of the kernel's clock.
constexpr Settling kSettling{40, 160};

// The user types into lines "u…", the other program rewrites and adds lines "o…", so that their changes never meet
// and the whole text is known.
using Lines = ShownFileModel;

void write_whole(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(descriptor, bytes.data(), bytes.size());
        ASSERT_GT(wrote, 0);
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

bool same_file(int descriptor, const Path& path) {
    struct stat open {
    }, named{};
    return ::fstat(descriptor, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_ino == named.st_ino;
}

class OutsideWrites : public testing::Test {
protected:
    /// What the editor shows takes what the document made, as the window's editor does.
    void take() {
        shown = document.editor_text();
        document.taken();
    }
    /// A key typed at the end of the user's line `line`, and its save.
    void type(std::size_t line, std::string_view keys) {
        model.lines[line] += keys;
        const std::string start = fmt::format("u{} = ", line / 2);
        const std::size_t at = shown.find(start);
        ASSERT_NE(at, std::string::npos) << shown;
        shown.insert(shown.find('\n', at), keys);
        (void)document.save(shown);
        take();
    }
    /// What the window does once the other program may be done: it reads the file, and saves what was typed.
    void settle() {
        std::this_thread::sleep_for(std::chrono::milliseconds(kSettling.emptied_ms + 30));
        document.load(file);
        take();
        (void)document.save(shown);
        take();
    }

    TempDir dir;
    Path file = dir / "app/main.ftl";
    Lines model;
    std::string shown;
    SourceDocument document{now_millis, kSettling};
};

TEST_F(OutsideWrites, NoKeyAndNoOutsideChangeIsLostDoubledOrMovedHoweverTheFileIsWritten) {
    for (const unsigned seed : {7901U, 7902U}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        model.lines.clear();
        for (int line = 0; line < 4; ++line) {
            model.lines.push_back(fmt::format("u{} = user", line));
            model.lines.push_back(fmt::format("o{} = other", line));
        }
        dir.write("app/main.ftl", model.text());
        document.load(file);
        take();
        int outside = 0;
        const auto user_line = [&] { return 2 * (random() % 4); };
        const auto keys = [&] { return std::string(1 + random() % 3, static_cast<char>('a' + random() % 6)); };
        for (int step = 0; step < 30; ++step) {
            SCOPED_TRACE(step);
            const unsigned kind = random() % 7;
            if (kind < 2) {
                type(user_line(), keys());
                ASSERT_EQ(dir.read("app/main.ftl"), model.text());
                ASSERT_EQ(shown, model.text());
                continue;
            }
            // The other program's change: a line of its own rewritten, or one added, as appending can only add.
            const bool append = kind == 4 || random() % 2 == 0;
            const std::size_t rewritten = 1 + 2 * (random() % 4);
            const std::string line = fmt::format("o{} = {} {}", rewritten, append ? "added" : "changed", outside++);
            const auto change = [&](Lines& lines) {
                append ? lines.lines.push_back(line) : void(lines.lines[rewritten] = line);
            };
            Lines theirs = model;
            change(theirs);
            switch (kind) {
            case 2: {
                // In place, as `cmd > file`: emptied, then written after a pause, keys typed and the change told
                // meanwhile. Nothing is written over the file while its writer holds it.
                change(model);
                const int out = ::open(file.c_str(), O_WRONLY | O_TRUNC);
                ASSERT_GE(out, 0);
                document.load(file);
                take();
                ASSERT_FALSE(shown.empty()) << "an emptied file is not shown";
                if (random() % 2 == 0) {
                    type(user_line(), keys());
                    EXPECT_TRUE(document.waiting_for_file());
                    EXPECT_TRUE(same_file(out, file)) << "the writer's file is not replaced";
                }
                if (const unsigned pause = random() % 4; pause < 2) {
                    // A writer that pauses longer than any settling: the window looks again meanwhile, and saves
                    // what was typed over the emptied file, which the writer goes on writing all the same; or the
                    // writer is done before that save.
                    if (pause == 0) {
                        settle();
                    } else {
                        std::this_thread::sleep_for(std::chrono::milliseconds(kSettling.emptied_ms + 30));
                        document.load(file);
                        take();
                    }
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 100));
                }
                write_whole(out, theirs.text().substr(0, theirs.text().size() / 2));
                document.load(file);
                take();
                std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
                write_whole(out, theirs.text().substr(theirs.text().size() / 2));
                ::close(out);
                break;
            }
            case 3:
                change(model);
                dir.write("app/.main.ftl.new", theirs.text());
                std::filesystem::rename(dir / "app/.main.ftl.new", file);
                break;
            case 4: {
                change(model);
                const int out = ::open(file.c_str(), O_WRONLY | O_APPEND);
                ASSERT_GE(out, 0);
                write_whole(out, line + "\n");
                ::close(out);
                break;
            }
            case 5: {
                // Deleted, keys typed while it is away, then made again: by the other program, with its change but
                // not the keys, or by the user, as the editor holds it.
                std::filesystem::remove(file);
                document.load(file);
                take();
                ASSERT_TRUE(document.editor_file()->gone);
                EXPECT_TRUE(document.unsaved());
                type(user_line(), keys());
                EXPECT_FALSE(std::filesystem::exists(file)) << "not made again unasked";
                if (random() % 2 == 0) {
                    EXPECT_TRUE(must(document.recreate()));
                } else {
                    change(model);
                    dir.write("app/main.ftl", theirs.text());
                }
                break;
            }
            default: {
                // Checked out: a new file, written in two pieces, keys typed between.
                change(model);
                std::filesystem::remove(file);
                const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                ASSERT_GE(out, 0);
                document.load(file);
                take();
                write_whole(out, theirs.text().substr(0, theirs.text().size() / 3));
                if (random() % 2 == 0)
                    type(user_line(), keys());
                write_whole(out, theirs.text().substr(theirs.text().size() / 3));
                ::close(out);
                break;
            }
            }
            settle();
            ASSERT_EQ(dir.read("app/main.ftl"), model.text());
            ASSERT_EQ(shown, model.text());
            EXPECT_EQ(document.conflicts(), 0U);
            EXPECT_FALSE(document.waiting_for_file());
        }
        document.clear();
        std::filesystem::remove(file);
    }
}

TEST_F(OutsideWrites, AFileThatStaysEmptiedIsNeverMergedOverWhatWasTyped) {
    dir.write("app/main.ftl", "u0 = user\no0 = other\n");
    document.load(file);
    take();
    std::filesystem::resize_file(file, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettling.emptied_ms + 30));
    // Typed over it: the whole text is kept, not the typed line alone, and the user told.
    model.lines = {"u0 = user", "o0 = other"};
    type(0, "!");
    EXPECT_EQ(dir.read("app/main.ftl"), "u0 = user!\no0 = other\n");
    EXPECT_TRUE(document.kept_over_emptied());

    // With nothing typed, emptying the file is a change like any other.
    std::filesystem::resize_file(file, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettling.emptied_ms + 30));
    document.load(file);
    take();
    EXPECT_EQ(shown, "");
}

TEST_F(OutsideWrites, KeysWaitForAnotherProcessHoldingTheFileOpenUnlessWhoHoldsItCannotBeKnown) {
    model.lines = {"u0 = user", "o0 = other", "u1 = user", "o1 = other"};
    dir.write("app/main.ftl", model.text());
    document.load(file);
    take();
    Lines theirs = model;
    theirs.lines[3] = "o1 = changed";
    const std::string written = theirs.text();
    const std::size_t cut = written.find("changed") + 3;
    test::OtherWriter writer(file);
    writer.write(written.substr(0, cut));
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettling.emptied_ms + 30));
    {
        // Half written and left alone for longer than any settling: nothing is taken nor written while they hold it.
        const test::DiskFaults recorded;
        type(0, "!");
        EXPECT_TRUE(document.waiting_for_file());
        EXPECT_EQ(dir.read("app/main.ftl"), written.substr(0, cut));
        const std::vector<test::DiskEvent> events = recorded.events();
        ASSERT_EQ(events.size(), 1U) << "one look, and no write";
        EXPECT_EQ(events[0].call, test::DiskCall::LookAtProcesses);
    }
    {
        // A look that fails knows nothing: the file is judged by time, as one nobody holds, and the save goes on.
        const test::DiskFaults failed(1, test::Fault::Eio);
        (void)document.save(shown);
        take();
        EXPECT_FALSE(document.waiting_for_file());
        ASSERT_FALSE(failed.events().empty());
        EXPECT_TRUE(failed.events()[0].failed);
    }
    EXPECT_EQ(dir.read("app/main.ftl"), shown);
    EXPECT_NE(shown.find("u0 = user!"), std::string::npos) << shown;
}

TEST(SaveFaults, AWriteThatFailsOrIsOvertakenLeavesAWholeFileAndNeitherText) {
    // The user changed line a; before each of the save's writes another program changes a line of its own, in place,
    // in the file as it finds it; and the write given fails.
    const auto text = [](std::string_view first, int theirs) {
        std::string text = fmt::format("{}\n", first);
        for (int line = 1; line <= 4; ++line)
            text += fmt::format("x{} = {}\n", line, line <= theirs ? "theirs" : "0");
        return text;
    };
    struct Case {
        const char* what;
        int slip_ins;
        int failing;
        /// What the file holds after the save, and what the editor is still to write.
        std::string file;
        std::optional<std::string> unwritten;
    };
    const Case cases[] = {
        {"the first write fails", 0, 1, text("a = 1", 0), std::nullopt},
        {"the first write fails after someone wrote", 1, 1, text("a = 1", 1), std::nullopt},
        {"the write after their change fails", 1, 2, text("a = 1", 1), text("a = 1x", 1)},
        {"someone writes before every write", 4, 0, text("a = 1", 4), text("a = 1x", 4)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        TempDir dir;
        const Path file = dir.write("main.ftl", text("a = 1", 0));
        const SeenFile seen = must(read_seen(file));
        const auto mine = std::make_shared<const std::string>(text("a = 1x", 0));
        int writes = 0;
        SourceDocument::SaveWork work{file, std::nullopt, seen.bytes, seen.look, mine, Settling{0, 0}};
        work.replace = [&](std::string_view bytes, const StillAsSeen& still, std::optional<std::uint64_t> seen_hash,
                           FileDescriptor* replaced) -> Result<bool> {
            if (++writes <= test.slip_ins) {
                std::string theirs = dir.read("main.ftl");
                theirs.replace(theirs.find(fmt::format("x{} = 0", writes)), 6, fmt::format("x{} = theirs", writes));
                dir.write("main.ftl", theirs);
            }
            if (writes == test.failing)
                return fail(TarvelinError::io(file, "Input/output error"));
            return replace_file_if(file, bytes, Durability::Cached, still, seen_hash, replaced);
        };
        const Result<SourceDocument::SaveDone> done = SourceDocument::write_over_seen(work);
        EXPECT_EQ(dir.read("main.ftl"), test.file);
        if (test.failing == 1) {
            // Nothing of the save reached the file: the next save compares with what was seen, and takes theirs.
            EXPECT_FALSE(done);
            SourceDocument::SaveWork again{file, std::nullopt, seen.bytes, seen.look, mine, Settling{0, 0}};
            must(SourceDocument::write_over_seen(again));
            EXPECT_EQ(dir.read("main.ftl"), text("a = 1x", test.slip_ins));
            continue;
        }
        ASSERT_TRUE(done);
        EXPECT_EQ(done->file, test.file) << "the editor compares with what the file holds";
        EXPECT_EQ(done->unwritten, test.unwritten) << "their change goes to the editor, to be written next";
        EXPECT_TRUE(done->merged);
        EXPECT_EQ(done->error.has_value(), test.failing == 2) << "a failure is told";
        EXPECT_EQ(done->conflicts, 0U);
    }
}

// Another program rewrites the file in place at one of the save's calls to the disk, and the save is killed just before
// or after one of them: the file then holds their text or the merged one, never the save's without theirs. Only a
// write that lands as the save's text is renamed into place can be found no sooner than after it: the file replaced
// then holds it, still on the disk beside, until the merged text takes its place. The next open's sweep keeps that file
// where the user finds it, and takes every other temporary away.
TEST(SaveFaults, AKillAtAnyCallAfterAnotherWriterSlippedInLeavesTheirTextOrBoth) {
    constexpr std::string_view kBase = "a = 1\nb = 1\n";
    constexpr std::string_view kOurs = "a = 2\nb = 1\n";
    const TempDir dir;
    const Path file = dir / "main.ftl";
    const auto theirs_over = [&](std::string text) {
        text.replace(text.find("b = 1"), 5, "b = 2");
        return text;
    };
    // Truncated and written again, as `cmd > file` does, over what the file holds when they come.
    const SlipIn slip_in_base{0, [&] {
                                  const std::string now = dir.read("main.ftl");
                                  const int out = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
                                  ASSERT_GE(out, 0);
                                  write_whole(out, theirs_over(now));
                                  ::close(out);
                              }};
    const auto save = [&] {
        const SeenFile seen = must(read_seen(file));
        SourceDocument::SaveWork work{
            file, std::nullopt, seen.bytes, seen.look, std::make_shared<const std::string>(kOurs), Settling{0, 0}};
        return SourceDocument::write_over_seen(work);
    };
    // The calls of a save undisturbed but for the slip-in, and whether it came just before the rename that puts the
    // save's text in place.
    const auto is_the_rename = [](const DiskEvent& event) {
        return event.call == DiskCall::Rename && event.name.ends_with("to main.ftl");
    };
    // The save's temporary takes the name it is exchanged under just before the exchange.
    const auto just_before_the_rename = [&](const DiskEvent& event) {
        return is_the_rename(event) || (event.call == DiskCall::Rename && event.name.ends_with(".tarvelin.tmp"));
    };
    std::size_t exchange_at = 0;
    const auto calls_of = [&](std::size_t slip_at, bool* at_the_rename = nullptr) {
        dir.write("main.ftl", kBase);
        SlipIn slip_in = slip_in_base;
        slip_in.before = slip_at;
        const DiskFaults recording(0, Fault::Eio, slip_in);
        EXPECT_TRUE(save());
        // A copy of the calls recorded, which outlives the statement.
        const std::vector<DiskEvent> events = recording.events();
        if (at_the_rename)
            *at_the_rename = just_before_the_rename(events.at(slip_at - 1));
        else
            exchange_at = static_cast<std::size_t>(std::ranges::find_if(events, is_the_rename) - events.begin()) + 1;
        return recording.calls();
    };
    const std::size_t undisturbed = calls_of(0);
    ASSERT_GT(undisturbed, 0U);
    ASSERT_LE(exchange_at, undisturbed);
    EXPECT_EQ(dir.read("main.ftl"), kOurs);
    const std::string both = theirs_over(std::string(kOurs));
    // Where the file system cannot exchange two names, a change found in the file replaced is written back from it,
    // and then merged.
    for (const std::size_t slip_at : {std::size_t{0}, exchange_at}) {
        dir.write("main.ftl", kBase);
        SlipIn slip_in = slip_in_base;
        slip_in.before = slip_at;
        const DiskFaults faults(exchange_at, Fault::Unsupported, slip_in);
        const Result<SourceDocument::SaveDone> done = save();
        ASSERT_TRUE(done) << error_text(done);
        EXPECT_EQ(dir.read("main.ftl"), slip_at ? both : std::string(kOurs)) << "slipped in at call " << slip_at;
        EXPECT_EQ(dir.snapshot().size(), 1U) << "no temporary left";
    }
    // Where names cannot be exchanged, the file replaced keeps a second name until its change is back in place.
    for (const bool exchanges : {true, false}) {
        std::optional<test::ExchangeUnsupported> cannot_exchange;
        if (!exchanges)
            cannot_exchange.emplace();
        const std::size_t all_calls = calls_of(0);
        for (std::size_t slip_at = 1; slip_at <= all_calls; ++slip_at) {
            bool at_the_rename = false;
            const std::size_t calls = calls_of(slip_at, &at_the_rename);
            EXPECT_EQ(dir.read("main.ftl"), both) << "slipped in at call " << slip_at;
            for (std::size_t at = 1; at <= calls; ++at) {
                for (const Fault fault : {Fault::KillBefore, Fault::KillAfter}) {
                    const std::string where = fmt::format("{}slipped in at call {}, killed {} call {} of {}",
                                                          exchanges ? "" : "without exchanges, ", slip_at,
                                                          fault == Fault::KillBefore ? "before" : "after", at, calls);
                    dir.write("main.ftl", kBase);
                    SlipIn slip_in = slip_in_base;
                    slip_in.before = slip_at;
                    const pid_t child = ::fork();
                    if (child == 0) {
                        const DiskFaults faults(at, fault, slip_in);
                        _exit(save() ? 0 : 1);
                    }
                    int status = 0;
                    ::waitpid(child, &status, 0);
                    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << where;
                    const std::map<std::string, std::string> files = dir.snapshot();
                    const std::string now = dir.read("main.ftl");
                    const bool theirs_beside = std::ranges::any_of(files, [&](const auto& other) {
                        return other.first != "main.ftl" && other.second == theirs_over(std::string(kBase));
                    });
                    if (at < slip_at) {
                        EXPECT_THAT(now, testing::AnyOf(std::string(kBase), std::string(kOurs))) << where;
                    } else if (!(at_the_rename && now == kOurs && theirs_beside)) {
                        EXPECT_THAT(now, testing::AnyOf(theirs_over(std::string(kBase)), both)) << where;
                    }
                    // The next open sweeps what the killed save left: their change stays, in the file or kept beside
                    // it, and nothing else does.
                    {
                        const FileDescriptor folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                        remove_orphaned_temporaries(folder.get());
                    }
                    const std::map<std::string, std::string> swept = dir.snapshot();
                    const std::string after = dir.read("main.ftl");
                    const bool in_file = after == theirs_over(std::string(kBase)) || after == both;
                    std::size_t kept = 0;
                    for (const auto& [name, bytes] : swept) {
                        if (name == "main.ftl")
                            continue;
                        EXPECT_EQ(name, "main.ftl.from-another-program") << where;
                        EXPECT_EQ(bytes, theirs_over(std::string(kBase))) << where;
                        ++kept;
                    }
                    EXPECT_EQ(kept, at >= slip_at && !in_file ? 1U : 0U) << where << ": " << after;
                    for (const auto& [name, bytes] : swept)
                        std::filesystem::remove(dir / name);
                }
            }
        }
    }
}

} // namespace
} // namespace tarvelin
