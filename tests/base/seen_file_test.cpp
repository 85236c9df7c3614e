#include "base/seen_file.h"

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

} // namespace
} // namespace tarvelin
