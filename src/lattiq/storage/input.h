#pragma once

#include "lattiq/bytes.h"
#include "lattiq/error.h"
#include "lattiq/ids.h"

#include <functional>
#include <vector>

namespace lattiq {

/// A read cursor over borrowed bytes. Its numbers are strict: an overlong LEB128 is an error.
class Input {
public:
    explicit Input(ByteView buffer) : buffer_(buffer) {}

    size_t position() const { return position_; }
    ByteView unread() const { return buffer_.subspan(position_); }
    bool empty() const { return position_ == buffer_.size(); }

    Parsed<ByteView> take(uint64_t count);
    ByteView take_rest();

    Parsed<uint64_t> leb128_u64();
    Parsed<uint32_t> leb128_u32();
    Parsed<int64_t> leb128_i64();

    /// A length, then that many bytes.
    Parsed<ByteView> length_prefixed();
    /// A length, then that many bytes of UTF-8.
    Parsed<std::string_view> utf_8();
    Parsed<ActorId> actor_id();
    Parsed<ChangeHash> change_hash();

    /// A count, then that many items: `input.list(&Input::actor_id)`.
    template <class Read, class Item = typename std::invoke_result_t<Read, Input&>::value_type>
    Parsed<std::vector<Item>> list(Read read) {
        TRY_ASSIGN(const uint64_t count, leb128_u64());
        std::vector<Item> items; // The count is not to be trusted with a reservation.
        while (items.size() < count) {
            TRY_ASSIGN(Item item, std::invoke(read, *this));
            items.push_back(std::move(item));
        }
        return items;
    }

private:
    ByteView buffer_;
    size_t position_ = 0;
};

} // namespace lattiq
