#include "base/seen_file.h"

#include "support/other_writer.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <thread>

namespace tarvelin {
namespace {

using namespace test;

constexpr Settling kSettling{40, 160};

TEST(SeenFile, AFileBeingWrittenIsTakenAsChangedOnlyOnceItsWriterLeftItAlone) {
    const TempDir dir;
    const Path file = dir.write("main.ftl", "a = 1\nb = 2\n");
    const SeenFile seen = must(read_seen(file));

    // Emptied, as a program writing in place does first: not a change until it has stayed empty for longer.
    const int out = ::open(file.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(out, 0);
    EXPECT_EQ(must(file_since_seen(file, seen.bytes, seen.look, kSettling)).kind, FileSince::Kind::Unsettled);
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettling.quiet_ms + 10));
    EXPECT_EQ(must(file_since_seen(file, seen.bytes, seen.look, kSettling)).kind, FileSince::Kind::Unsettled)
        << "an emptied file waits longer than one that holds something";

    // Half written: no change yet, and no complaint about half a character either.
    ASSERT_EQ(::write(out, "a = 1\nb = \xC3", 11), 11);
    EXPECT_EQ(must(file_since_seen(file, seen.bytes, seen.look, kSettling)).kind, FileSince::Kind::Unsettled);
    ASSERT_EQ(::write(out, "\xA4\n", 2), 2);
    ::close(out);
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettling.quiet_ms + 10));
    const FileSince since = must(file_since_seen(file, seen.bytes, seen.look, kSettling));
    EXPECT_EQ(since.kind, FileSince::Kind::Changed);
    EXPECT_EQ(since.now.bytes, "a = 1\nb = \xC3\xA4\n");

    // The bytes seen again, however fresh the write, are no change at all; a file that went is gone at once.
    dir.write("main.ftl", "a = 1\nb = 2\n");
    EXPECT_EQ(must(file_since_seen(file, seen.bytes, seen.look, kSettling)).kind, FileSince::Kind::Same);
    std::filesystem::remove(file);
    EXPECT_EQ(must(file_since_seen(file, seen.bytes, seen.look, kSettling)).kind, FileSince::Kind::Gone);
}

TEST(SeenFile, AFileAnotherProcessHoldsOpenForWritingIsNotSettledUntilItIsClosedOrLongQuiet) {
    const TempDir dir;
    const Path file = dir.write("main.ftl", "a = 1\nb = 2\n");
    const Path other = dir.write("other.ftl", "c = 3\n");
    const SeenFile seen = must(read_seen(file));
    const auto status = [&] { return look_at_file(file)->status; };
    {
        // Read only, by another process, or for writing by this one, or another file: none is a writer of this file.
        const test::OtherWriter reader(file, O_RDONLY);
        const test::OtherWriter writer_of_another(other, O_WRONLY);
        const int own = ::open(file.c_str(), O_WRONLY);
        EXPECT_EQ(held_open_for_writing(status()), false);
        ::close(own);
    }
    const Settling settling{40, 160, 400};
    test::OtherWriter writer(file, O_RDWR | O_TRUNC);
    writer.write("a = 1\nb = ");
    EXPECT_EQ(held_open_for_writing(status()), true);
    // Past the settling by time, half written: still their write while they hold it.
    std::this_thread::sleep_for(std::chrono::milliseconds(settling.quiet_ms + 10));
    EXPECT_EQ(must(file_since_seen(file, seen.bytes, seen.look, settling)).kind, FileSince::Kind::Unsettled);
    EXPECT_EQ(must(file_since_seen(file, seen.bytes, seen.look, {40, 160, 0})).kind, FileSince::Kind::Changed)
        << "by time alone, as without the bound";
    // Left alone past the bound, what it holds is taken, and said to be held still.
    std::this_thread::sleep_for(std::chrono::milliseconds(settling.held_ms));
    FileSince since = must(file_since_seen(file, seen.bytes, seen.look, settling));
    EXPECT_EQ(since.kind, FileSince::Kind::Changed);
    EXPECT_TRUE(since.held_open);
    writer.write("3\n");
    writer.close();
    EXPECT_EQ(held_open_for_writing(status()), false);
    std::this_thread::sleep_for(std::chrono::milliseconds(settling.quiet_ms + 10));
    since = must(file_since_seen(file, seen.bytes, seen.look, settling));
    EXPECT_EQ(since.kind, FileSince::Kind::Changed);
    EXPECT_EQ(since.now.bytes, "a = 1\nb = 3\n");
    EXPECT_FALSE(since.held_open);
}

} // namespace
} // namespace tarvelin
