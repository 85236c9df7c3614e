#pragma once

#include "base/paths.h"

#include <map>
#include <string>
#include <string_view>

namespace tarvelin::test {

/// A fresh folder, removed with all it holds when this is destroyed.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    ~TempDir();

    const Path& path() const { return path_; }
    Path operator/(const Path& relative) const { return path_ / relative; }

    /// Writes a file, making its folders, and gives its full path.
    Path write(const Path& relative, std::string_view contents) const;
    /// A file's bytes; fails the test if there is no such file.
    std::string read(const Path& relative) const;
    /// Every file's bytes by relative path, to show that an operation changed exactly what it should.
    std::map<std::string, std::string> snapshot() const;

private:
    Path path_;
};

} // namespace tarvelin::test
