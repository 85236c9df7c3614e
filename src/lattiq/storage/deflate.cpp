#include "lattiq/storage/deflate.h"

#include "colbin/error.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>

namespace lattiq {
namespace {

constexpr int kRawWindowBits = -15;
constexpr int kLevel = 6;
constexpr int kMemoryLevel = 8;
constexpr size_t kBlockSize = size_t{32} * 1024;

using StreamGuard = std::unique_ptr<z_stream, int (*)(z_stream*)>;

/// Runs `step` over `input` block by block and hands each block of output to `consume`, which may refuse it.
/// Returns whether the stream came to its proper end.
template <class Step, class Consume>
bool pump(z_stream& stream, ByteView input, Step step, Consume consume) {
    std::array<uint8_t, kBlockSize> block;
    int status = Z_OK;
    while (status == Z_OK) {
        const size_t offered = std::min(input.size(), kBlockSize);
        stream.next_in = input.data();
        stream.avail_in = static_cast<uInt>(offered);
        stream.next_out = block.data();
        stream.avail_out = block.size();
        status = step(&stream, offered == input.size());
        input = input.subspan(offered - stream.avail_in);
        if (!consume(ByteView(block).first(block.size() - stream.avail_out)))
            return false;
    }
    return status == Z_STREAM_END;
}

} // namespace

void deflate_to(ByteView plain, Bytes& out) {
    z_stream stream{};
    deflateInit2(&stream, kLevel, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY);
    const StreamGuard guard(&stream, deflateEnd);
    const auto step = [](z_stream* state, bool is_last) { return deflate(state, is_last ? Z_FINISH : Z_NO_FLUSH); };
    const auto keep = [&](ByteView block) {
        append_bytes(out, block);
        return true;
    };
    if (!pump(stream, plain, step, keep))
        colbin::fatal("compression into memory failed");
}

Parsed<> inflate_to(ByteView deflated, Bytes& out, size_t limit) {
    z_stream stream{};
    inflateInit2(&stream, kRawWindowBits);
    const StreamGuard guard(&stream, inflateEnd);
    const auto step = [](z_stream* state, bool) { return inflate(state, Z_NO_FLUSH); };
    const auto keep = [&](ByteView block) {
        if (out.size() + block.size() > limit)
            return false;
        // Grown by doubling, but never past the limit: the buffer and the one it moves into take at most half as
        // much again.
        if (out.size() + block.size() > out.capacity())
            out.reserve(std::min(limit, std::max(out.size() + block.size(), 2 * out.capacity())));
        append_bytes(out, block);
        return true;
    };
    try {
        if (pump(stream, deflated, step, keep))
            return {};
    } catch (const std::bad_alloc&) {
        // Memory ran out below the limit, which is the same failure.
    }
    return malformed("corrupt or oversized deflate stream");
}

} // namespace lattiq
