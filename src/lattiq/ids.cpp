/*
 * Creates and derives actor ids and renders ids and cursors as text. Short actor ids live inline
 * and longer ones on the heap, and `bytes()` tells them apart by whether `long_` is empty.
 */
#include "lattiq/ids.h"

#include "colbin/error.h"
#include "colbin/leb128.h"

#include <fmt/core.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

namespace lattiq {
namespace {

bool fill_from_kernel(std::span<uint8_t> bytes) {
    ssize_t filled = 0;
    // A signal can interrupt the call before it delivers anything, so that is retried; another
    // error or a short read sends the caller to the device.
    do {
        filled = getrandom(bytes.data(), bytes.size(), 0);
    } while (filled < 0 && errno == EINTR);
    return filled == std::ssize(bytes);
}

bool fill_from_device(std::span<uint8_t> bytes) {
    std::ifstream device("/dev/urandom", std::ios::binary);
    return device.read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes)).good();
}

} // namespace

ActorId::ActorId(ByteView bytes) {
    // Exactly 16 bytes still fit inline; from 17 on `short_size_` stays 0 and `long_` holds
    // everything.
    if (bytes.size() > short_.size()) {
        long_ = to_bytes(bytes);
        return;
    }
    std::ranges::copy(bytes, short_.begin());
    short_size_ = static_cast<uint8_t>(bytes.size());
}

ActorId ActorId::random() {
    std::array<uint8_t, 16> bytes{};
    if (!fill_from_kernel(bytes) && !fill_from_device(bytes))
        colbin::fatal("random number generator failed");
    return ActorId(bytes);
}

ActorId ActorId::with_concurrency(uint64_t level) const {
    // The result depends only on the level and this actor, so the same pair gives the same id
    // again. A 16-byte actor at level 1 yields 4 + 1 + 16 = 21 bytes, stored in `long_`.
    Bytes derived = {0x13, 0xB2, 0x23, 0x09};
    colbin::write_unsigned(derived, level);
    append_bytes(derived, bytes());
    return ActorId(derived);
}

size_t ChangeHash::fragment_level() const {
    // A hash of zeros alone runs to the end and gives 32.
    const auto* first = std::ranges::find_if(bytes, [](uint8_t byte) { return byte != 0; });
    return static_cast<size_t>(first - bytes.begin());
}

std::string to_string(const ExId& id) {
    return id.is_root() ? "_root" : fmt::format("{}@{}", id.counter, id.actor.to_hex_string());
}

std::string to_string(const Cursor& cursor) {
    if (cursor.kind != Cursor::Kind::Op)
        return cursor.kind == Cursor::Kind::Start ? "s" : "e";
    const std::string_view sign = cursor.move == MoveCursor::Before ? "-" : "";
    return fmt::format("{}{}@{}", sign, cursor.counter, cursor.actor.to_hex_string());
}

std::string debug_string(OpId id) {
    return fmt::format("OpId({}, {})", id.counter, id.actor);
}

std::string debug_string(const ActorId& actor) {
    return fmt::format("ActorID(\"{}\")", actor.to_hex_string());
}

} // namespace lattiq
