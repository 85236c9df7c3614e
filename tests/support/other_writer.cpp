/*
 * Forks a child that holds a file open and writes to it on command. Orders go down one pipe as a
 * four-byte length followed by that many bytes, and the child answers with one byte on a second
 * pipe after opening the file and after each piece. The parent waits for that byte, so a finished
 * write() is already in the file. A reserved length ends the child, whose exit status close() then
 * checks.
 */
#include "support/other_writer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

namespace tarvelin::test {
namespace {

/// The order to close, in place of a piece's length.
constexpr std::uint32_t kClose = 0xFFFFFFFF;

// A pipe may hand over fewer bytes than asked, so this loops until all have come. It returns false
// on an error or when the writing end is closed first; size 0 succeeds at once.
bool read_all(int from, void* into, std::size_t size) {
    auto* bytes = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t got = ::read(from, bytes, size);
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool write_all(int to, const void* from, std::size_t size) {
    const auto* bytes = static_cast<const char*>(from);
    while (size > 0) {
        const ssize_t wrote = ::write(to, bytes, size);
        if (wrote <= 0)
            return false;
        bytes += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

/// The child's side: only calls that are safe after a fork of a process with threads, and no allocation.
[[noreturn]] void serve(const char* path, int flags, int orders, int done) {
    const int file = ::open(path, flags | O_CLOEXEC);
    char answer = file >= 0 ? 1 : 0;
    // The answer goes out even when the open failed, as 0, so the constructor learns of it without
    // waiting for the exit.
    if (!write_all(done, &answer, 1) || file < 0)
        ::_exit(1);
    for (;;) {
        std::uint32_t size = 0;
        if (!read_all(orders, &size, sizeof size) || size == kClose)
            break;
        // Pieces of any length pass through this fixed buffer: 10,000 bytes go as 4,096, 4,096 and
        // 1,808. The answer follows only after the last part.
        char piece[4096];
        while (size > 0) {
            const std::size_t part = size < sizeof piece ? size : sizeof piece;
            if (!read_all(orders, piece, part) || !write_all(file, piece, part))
                ::_exit(1);
            size -= static_cast<std::uint32_t>(part);
        }
        answer = 1;
        if (!write_all(done, &answer, 1))
            ::_exit(1);
    }
    ::close(file);
    ::_exit(0);
}

} // namespace

OtherWriter::OtherWriter(const Path& path, int flags) {
    int orders[2];
    int done[2];
    if (::pipe2(orders, O_CLOEXEC) != 0 || ::pipe2(done, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for the other writer";
        return;
    }
    // The child goes straight into serve(), which leaves through _exit, so it never returns into
    // the test and runs none of the parent's exit handlers.
    pid_ = ::fork();
    if (pid_ == 0)
        serve(path.c_str(), flags, orders[0], done[1]);
    ::close(orders[0]);
    ::close(done[1]);
    orders_ = orders[1];
    done_ = done[0];
    // The parent has closed its copy of the answering end, so if the child dies this read ends
    // with a failure instead of blocking.
    char opened = 0;
    if (pid_ < 0 || !read_all(done_, &opened, 1) || opened != 1)
        ADD_FAILURE() << "the other writer could not open " << path;
}

OtherWriter::~OtherWriter() {
    close();
    if (orders_ >= 0)
        ::close(orders_);
    if (done_ >= 0)
        ::close(done_);
}

// Length and bytes must go in this order, as the child reads the length first. An empty piece
// sends just the length 0 and is still answered.
void OtherWriter::write(std::string_view bytes) {
    const auto size = static_cast<std::uint32_t>(bytes.size());
    char wrote = 0;
    if (pid_ <= 0 || !write_all(orders_, &size, sizeof size) || !write_all(orders_, bytes.data(), bytes.size()) ||
        !read_all(done_, &wrote, 1))
        ADD_FAILURE() << "the other writer did not write";
}

// Setting pid_ to -1 makes a second call do nothing, so the destructor may follow an explicit
// close(). The result of sending the order is ignored because the exit status shows whether the
// child ended well.
void OtherWriter::close() {
    if (pid_ <= 0)
        return;
    (void)write_all(orders_, &kClose, sizeof kClose);
    int status = 0;
    ::waitpid(std::exchange(pid_, -1), &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other writer failed";
}

} // namespace tarvelin::test
