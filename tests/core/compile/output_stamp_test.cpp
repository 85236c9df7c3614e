#include "core/compile/outputs.h"

#include "base/wide_hash.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace tarvelin {
namespace {

using namespace test;

constexpr std::string_view kWritten = "msgid \"hello\"\nmsgstr \"Bonjour\"\n";
constexpr std::string_view kByHand = "msgid \"hello\"\nmsgstr \"Bonsoir\"\n";

/// Writes over the file where it is, as an editor that keeps the inode does.
void write_in_place(const Path& path, std::string_view contents) {
    const int file = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
    ::close(file);
}

// A clock that stamps files by ticks gives a write by hand within the tick of the build's own write, and so before its
// look, the very status the build recorded: device, inode, size and both times. A kernel that stamps a file looked at
// with a finer time does not, but file servers, FAT and older kernels do. The stamps below are the ones such a look
// gives, and only the digest of what the build wrote tells the two writes apart.
TEST(OutputStamps, AnUnsettledLookIsConfirmedByWhatWasWrittenAndASettledOneByItsStatus) {
    const TempDir dir;
    const Path path = dir.write("out/fr.po", kWritten);
    write_in_place(path, kByHand);
    const TakenStatus look = *look_at_file(path);
    ASSERT_FALSE(look.settled());
    const auto digest = [](std::string_view bytes) { return TextDigest::of_bytes(bytes); };
    // As a file of every locale is written after an edit: its parts' hashes kept, and its digest made of them.
    const auto of_parts = [](std::string_view bytes) {
        const std::size_t cut = bytes.find('\n') + 1;
        const HashedPart parts[] = {{cut, wide_hash(bytes.substr(0, cut))},
                                    {bytes.size() - cut, wide_hash(bytes.substr(cut))}};
        return TextDigest::of_parts(parts);
    };
    const TakenStatus settled{look.status, look.status.ctime_ns + 10'000'000'000};

    struct Case {
        const char* what;
        OutputStamp stamp;
        bool as_written;
    };
    const Case cases[] = {
        {"changed by hand in the tick of the build's write", {path, look, digest(kWritten)}, false},
        {"as the build wrote it", {path, look, digest(kByHand)}, true},
        {"a settled look, which a later write could not share", {path, settled, digest(kWritten)}, true},
        {"changed by hand, written as parts", {path, look, of_parts(kWritten)}, false},
        {"as the build wrote it as parts", {path, look, of_parts(kByHand)}, true},
    };
    for (Case test : cases) {
        EXPECT_EQ(still_as_written(test.stamp), test.as_written) << test.what;
        // Confirmed, the stamp takes the confirmation's look, which settles once the tick is long past.
        if (test.as_written) {
            EXPECT_GE(test.stamp.look.taken_ns, look.taken_ns) << test.what;
        }
    }

    // Whatever the look, a status that moved is a change, and so is a file gone.
    OutputStamp moved{path, settled, digest(kByHand)};
    write_in_place(path, "msgid \"hello\"\nmsgstr \"Salut\"\n");
    EXPECT_FALSE(still_as_written(moved));
    OutputStamp gone{path, *look_at_file(path), digest("msgid \"hello\"\nmsgstr \"Salut\"\n")};
    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_FALSE(still_as_written(gone));
}

} // namespace
} // namespace tarvelin
