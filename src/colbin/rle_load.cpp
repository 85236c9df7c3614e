/*
 * Takes one unsigned, signed or text value off the front of a byte view, advancing the view only
 * after a successful read; text whose content is refused has already lost its length prefix.
 */
#include "colbin/rle_load.h"

#include "base/utf8.h"

namespace colbin {
namespace {

template <class Number>
PackResult<Number> consume(ByteView& bytes, const Leb128Result<Number>& read) {
    if (!read)
        return tl::unexpected(PackError::invalid_number(read.error()));
    bytes = bytes.subspan(read->len);
    return read->value;
}

} // namespace

template <>
PackResult<uint64_t> try_take_wire(ByteView& bytes) {
    return consume(bytes, read_unsigned(bytes));
}

template <>
PackResult<int64_t> try_take_wire(ByteView& bytes) {
    return consume(bytes, read_signed(bytes));
}

template <>
PackResult<std::string_view> try_take_wire(ByteView& bytes) {
    TRY_ASSIGN(const uint64_t size, try_take_wire<uint64_t>(bytes));
    // Checked before `first` and `subspan`, which need a count within the view: a size of 5 with 3
    // bytes left stops here.
    if (size > bytes.size())
        return tl::unexpected(PackError::bad_format());
    const std::string_view text = as_text(bytes.first(size));
    if (!tarvelin::is_valid_utf8(text))
        return tl::unexpected(PackError::invalid_utf8());
    bytes = bytes.subspan(size);
    return text;
}

} // namespace colbin
