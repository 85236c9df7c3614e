/*
 * Builds the expected bytes, slabs and random edits for the column tests. `hex` turns readable
 * text into bytes, the `put` overloads write single values, and `encode` uses them to build the
 * canonical slab for a list of items. `slice` and `splice` edit the vectors that serve as models,
 * while `drain` and `saved` get items and bytes back out of the library. `Dice` applies the same
 * random edits to a column and its model.
 */
#pragma once

#include "colbin/slab.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

/// The models that columns are checked against. They share no code with the library.
namespace colbin::reference {

using Text = std::optional<std::string_view>;

// Takes hex numbers parted by white space and stops at the first word that is not one. Empty text
// gives no bytes.
inline Bytes hex(const std::string& text) {
    Bytes bytes;
    std::istringstream in(text);
    for (unsigned byte = 0; in >> std::hex >> byte;)
        bytes.push_back(static_cast<uint8_t>(byte));
    return bytes;
}

// Unsigned LEB128: 300 is 2 * 128 + 44, so it is written as 128 + 44, which is AC, and then 02.
inline void put(Bytes& out, uint64_t value) {
    for (; value > 127; value /= 128)
        out.push_back(static_cast<uint8_t>(128 + value % 128));
    out.push_back(static_cast<uint8_t>(value));
}

// Signed LEB128. The loop runs until the rest lies in -64 to 63, because bit 6 of the last byte is
// read as the sign. The shift keeps the sign: -65 gives BF, and the remaining -1 gives 7F.
inline void put(Bytes& out, int64_t value) {
    for (; value < -64 || value > 63; value >>= 7)
        out.push_back(static_cast<uint8_t>(128 + (value & 127)));
    out.push_back(static_cast<uint8_t>(value & 127));
}

// Without this overload a uint32_t would convert equally well to uint64_t and int64_t, and the
// call would be ambiguous.
inline void put(Bytes& out, uint32_t value) {
    put(out, uint64_t{value});
}

// The length in front counts bytes, not characters.
inline void put(Bytes& out, std::string_view value) {
    put(out, uint64_t{value.size()});
    for (const char c : value)
        out.push_back(static_cast<uint8_t>(c));
}

// `value` must not be null. `encode` writes nulls as a header of 0 and a count, and never passes
// one here.
template <class V>
void put(Bytes& out, const std::optional<V>& value) {
    put(out, *value);
}

// Types without `has_value`, such as plain integers, have no null.
template <class T>
bool is_null(const T& item) {
    if constexpr (requires { item.has_value(); })
        return !item.has_value();
    else
        return false;
}

template <class T>
size_t run_length(const std::vector<T>& items, size_t start) {
    size_t end = start;
    while (end < items.size() && items[end] == items[start])
        ++end;
    return end - start;
}

/// The one slab that holds `items`.
template <class T>
Slab encode(const std::vector<T>& items) {
    Slab slab{{}, items.size(), 0, {}};
    for (size_t i = 0; i < items.size();) {
        // `lone` counts the non-null items from here on that differ from the next one; together
        // they form a literal. If there are none, a repeat or null run starts here. The items 1,
        // 1, 2, 3 give 02 01 and then 7E 02 03.
        size_t lone = 0;
        while (i + lone < items.size() && !is_null(items[i + lone]) && run_length(items, i + lone) == 1)
            ++lone;
        const size_t count = lone > 0 ? lone : run_length(items, i);
        const size_t run_start = slab.bytes.size();
        // The header tells the kinds apart: the count for a repeat run, the negated count for a
        // literal, 0 for nulls.
        put(slab.bytes, is_null(items[i]) ? 0 : static_cast<int64_t>(count) * (lone > 0 ? -1 : 1));
        size_t value_start = 0;
        // A literal adds one segment for each value, a repeat or null run just one.
        for (size_t k = 0; k < std::max<size_t>(lone, 1); ++k, ++slab.segments) {
            value_start = slab.bytes.size();
            is_null(items[i]) ? put(slab.bytes, uint64_t{count}) : put(slab.bytes, items[i + k]);
        }
        // Overwritten for each run, so the last one stays: its size and, for a literal, the size
        // of its final value. After 7E 02 03 that is 3 and 1.
        slab.tail = {slab.bytes.size() - run_start, lone > 0 ? slab.bytes.size() - value_start : 0};
        i += count;
    }
    return slab;
}

inline Slab encode(const std::vector<bool>& items) {
    Slab slab{{}, items.size(), 0, {}};
    // Counts of false and true take turns, so the parity of `segments` tells which is due. Only a
    // leading true makes a count of 0: true, true, false becomes 00 02 01.
    for (size_t i = 0; i < items.size(); ++slab.segments) {
        const size_t count = items[i] == (slab.segments % 2 == 1) ? run_length(items, i) : 0;
        const size_t run_start = slab.bytes.size();
        put(slab.bytes, uint64_t{count});
        slab.tail.run_bytes = slab.bytes.size() - run_start;
        i += count;
    }
    return slab;
}

template <class T>
std::vector<T> slice(const std::vector<T>& items, uint64_t start, uint64_t end) {
    return {items.begin() + static_cast<ptrdiff_t>(start), items.begin() + static_cast<ptrdiff_t>(end)};
}

template <class T>
void splice(std::vector<T>& items, uint64_t index, uint64_t del, const std::vector<T>& values) {
    const auto at = items.begin() + static_cast<ptrdiff_t>(index);
    // Erasing invalidates `at`, so the insertion uses the position that `erase` returns. `values`
    // must not be `items` itself.
    items.insert(items.erase(at, at + static_cast<ptrdiff_t>(del)), values.begin(), values.end());
}

template <class T, class Source>
std::vector<T> drain(Source source) {
    std::vector<T> items;
    // A null item does not end the loop, since it arrives wrapped in a result that is itself
    // present.
    while (const auto item = source.next())
        items.push_back(*item);
    return items;
}

template <class Saved>
Bytes saved(Saved&& column) {
    Bytes out;
    column.save_to(out);
    return out;
}

/// Seeded, so that a failure repeats.
class Dice {
public:
    /// A number from 0 to `max`, both included.
    uint64_t up_to(uint64_t max) { return engine_() % (max + 1); }

    /// Mostly a few, now and then many.
    uint64_t amount(uint64_t many) { return up_to(up_to(7) == 0 ? many : std::min<uint64_t>(many, 3)); }

    /// Items from `pool`: either in runs, some long enough for a two-byte count, or as one long literal.
    template <class T>
    std::vector<T> items(const std::vector<T>& pool) {
        std::vector<T> items;
        // One draw in three makes a literal by alternating the last two entries of `pool`. They
        // have to differ and not be null, or no literal comes of it.
        const bool literal = up_to(2) == 0;
        for (uint64_t left = amount(literal ? 150 : 40); left > 0; --left) {
            if (literal)
                items.push_back(pool[pool.size() - 1 - left % 2]);
            else
                items.insert(items.end(), up_to(40) == 0 ? 130 : 1 + up_to(2), pool[up_to(pool.size() - 1)]);
        }
        return items;
    }

    /// Makes the same random splice in a column and in its model.
    template <class Target, class T>
    void splice_both(Target& column, std::vector<T>& model, const std::vector<T>& pool) {
        // At least one splice in six goes to the very end, so that appending is tried often.
        const uint64_t index = up_to(5) == 0 ? model.size() : up_to(model.size());
        // A model of more than 600 items can lose up to 600 at once instead of 60, which curbs its
        // growth.
        const uint64_t del = amount(std::min<uint64_t>(model.size() - index, model.size() > 600 ? 600 : 60));
        const std::vector<T> values = items(pool);
        column.splice(index, del, values);
        splice(model, index, del, values);
    }

private:
    // Each `Dice` starts the same sequence, so a test draws the same numbers whichever tests ran
    // before it.
    std::mt19937_64 engine_{20260101};
};

} // namespace colbin::reference
