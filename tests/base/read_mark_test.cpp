/*
 * Takes marks of one file's content and checks, as that file appears, is replaced, is edited and
 * is removed, whether each mark still matches what the path holds.
 */
#include "base/read_mark.h"

#include "base/files.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace tarvelin {
namespace {

using namespace test;

TEST(ReadMark, TellsWhetherTheFileStillHoldsWhatWasRead) {
    TempDir dir;
    const Path path = dir / "tarvelin.toml";
    EXPECT_FALSE(ReadMark().still_on_disk(path)) << "nothing read is never still there";

    // A mark taken where no file is records that absence, so it matches for as long as the path
    // stays empty, unlike the default mark above, which matches nothing.
    const ReadMark missing = ReadMark::of_file(path);
    EXPECT_TRUE(missing.still_on_disk(path));
    dir.write("tarvelin.toml", "name = 'a'\n");
    EXPECT_FALSE(missing.still_on_disk(path)) << "a file that appeared";

    const ReadMark read = ReadMark::of_file(path);
    EXPECT_TRUE(read.still_on_disk(path));
    // The same bytes by another route: a replacement that changes nothing is no change.
    must(replace_file(path, "name = 'a'\n"));
    EXPECT_TRUE(read.still_on_disk(path));
    dir.write("tarvelin.toml", "name = 'b'\n");
    EXPECT_FALSE(read.still_on_disk(path)) << "same size, other bytes";
    EXPECT_TRUE(ReadMark::of("name = 'b'\n").still_on_disk(path));
    std::filesystem::remove(path);
    EXPECT_FALSE(read.still_on_disk(path)) << "deleted";
}

} // namespace
} // namespace tarvelin
