/*
 * Implements the read cursor, on top of two primitives: `take` for bytes and `consume` for LEB128
 * numbers. Each of these advances the position only on success. Reads made of several steps may
 * fail with the earlier steps already consumed, so a caller that wants to go back must work on a
 * copy of the cursor.
 */
#include "lattiq/storage/input.h"

#include "base/utf8.h"
#include "colbin/leb128.h"

#include <algorithm>

namespace lattiq {
namespace {

tl::unexpected<ParseError> number_error(colbin::Leb128ReadError error) {
    switch (error) {
    case colbin::Leb128ReadError::TooLarge: return malformed("leb128 was too large for the destination type");
    case colbin::Leb128ReadError::Overlong: return malformed("leb128 was improperly encoded");
    // A number cut off by the end of the input needs at least one more byte, which is reported as
    // incomplete rather than malformed.
    case colbin::Leb128ReadError::Truncated: break;
    }
    return incomplete(1);
}

template <class Number>
Parsed<Number> consume(const colbin::Leb128Result<Number>& number, size_t& position) {
    if (!number)
        return number_error(number.error());
    position += number->len;
    return number->value;
}

} // namespace

Parsed<ByteView> Input::take(uint64_t count) {
    const ByteView rest = unread();
    // Compared with what is left, as adding a huge `count` to the position could overflow. With 4
    // bytes left, `take(7)` reports 3 missing.
    if (count > rest.size())
        return incomplete(count - rest.size());
    position_ += count;
    return rest.first(count);
}

ByteView Input::take_rest() {
    // The exchange yields the old position as the start of the view and moves the cursor to the
    // end, so a second call returns an empty view.
    return buffer_.subspan(std::exchange(position_, buffer_.size()));
}

Parsed<uint64_t> Input::leb128_u64() {
    return consume(colbin::read_unsigned(unread(), colbin::Leb128Mode::Strict), position_);
}

Parsed<uint32_t> Input::leb128_u32() {
    TRY_ASSIGN(const uint64_t value, leb128_u64());
    // The number has already been consumed when it is refused for its size.
    if (value > UINT32_MAX)
        return number_error(colbin::Leb128ReadError::TooLarge);
    return static_cast<uint32_t>(value);
}

Parsed<int64_t> Input::leb128_i64() {
    return consume(colbin::read_signed(unread(), colbin::Leb128Mode::Strict), position_);
}

Parsed<ByteView> Input::length_prefixed() {
    TRY_ASSIGN(const uint64_t length, leb128_u64());
    return take(length);
}

Parsed<std::string_view> Input::utf_8() {
    TRY_ASSIGN(const ByteView bytes, length_prefixed());
    if (!tarvelin::is_valid_utf8(as_text(bytes)))
        return malformed("invalid UTF-8");
    return as_text(bytes);
}

Parsed<ActorId> Input::actor_id() {
    TRY_ASSIGN(const ByteView bytes, length_prefixed());
    return ActorId(bytes);
}

// Has no length in front, unlike an actor id, because the size of a hash is fixed.
Parsed<ChangeHash> Input::change_hash() {
    ChangeHash hash;
    TRY_ASSIGN(const ByteView bytes, take(hash.bytes.size()));
    std::ranges::copy(bytes, hash.bytes.begin());
    return hash;
}

} // namespace lattiq
