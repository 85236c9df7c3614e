#pragma once

#include "base/paths.h"

#include <fcntl.h>
#include <sys/types.h>

#include <string_view>

namespace tarvelin::test {

/// Another process writing a file in place, as `cmd > file` does: it opens the file, emptied unless `flags` say
/// otherwise, and holds it open for writing, writing each piece when told, until it is told to close it or this is
/// destroyed. Each call returns once the process has done what it asks.
class OtherWriter {
public:
    explicit OtherWriter(const Path& path, int flags = O_WRONLY | O_TRUNC);
    OtherWriter(const OtherWriter&) = delete;
    OtherWriter& operator=(const OtherWriter&) = delete;
    ~OtherWriter();

    void write(std::string_view bytes);
    /// Closes the file and ends the process.
    void close();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int orders_ = -1;
    int done_ = -1;
};

} // namespace tarvelin::test
