/*
 * Gives a test a folder of its own under the system's temporary directory, with helpers that fill
 * it and read it back.
 */
#include "support/temp_dir.h"

#include "base/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace tarvelin::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards.
    std::string pattern = fs::temp_directory_path() / "tarvelin-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), pattern);
    // Resolves symbolic links, so that paths built from here match those that code under test has
    // resolved.
    path_ = fs::canonical(pattern);
}

TempDir::~TempDir() {
    // A destructor must not throw, so a failed removal is ignored.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

Path TempDir::write(const Path& relative, std::string_view contents) const {
    const Path file = path_ / relative;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << contents;
    return file;
}

std::string TempDir::read(const Path& relative) const {
    const Result<std::string> bytes = read_file(path_ / relative);
    EXPECT_TRUE(bytes) << bytes.error().text();
    return bytes.value_or("");
}

std::map<std::string, std::string> TempDir::snapshot() const {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path_)) {
        // Folders get no entry, so an empty one doesn't show. The full path passed to read stays
        // as it is, since joining an absolute path replaces the left side.
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(path_)] = read(entry.path());
    }
    return files;
}

} // namespace tarvelin::test
