#pragma once

#include "base/heap.h"
#include "base/result.h"
#include "core/storage/sql/database.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin::sql {

/// Reads the varint of an index's block at `at`, which must end before `end`: up to eight bytes of seven bits each, the
/// high bit set on all but the last, and a ninth of eight bits.
inline bool read_index_varint(std::span<const std::uint8_t> block, std::size_t& at, std::size_t end,
                              std::uint64_t& value) {
    // Most are of one byte: the ids' differences and the places' sizes of a common term.
    if (at < end && block[at] < 0x80) {
        value = block[at++];
        return true;
    }
    value = 0;
    for (int i = 0; i < 8; ++i) {
        if (at >= end)
            return false;
        const std::uint8_t byte = block[at++];
        value = (value << 7) | (byte & 0x7f);
        if ((byte & 0x80) == 0)
            return true;
    }
    if (at >= end)
        return false;
    value = (value << 8) | block[at++];
    return true;
}

/// The rows of a full-text index that hold a term, or a phrase of several, read from the index's own pages rather than
/// through SQLite's walk of them, which for a trigram that half the rows hold costs most of a search: SQLite hands each
/// hit and each of its places through a call of its own.
///
/// The reader knows one layout of the pages, the one it was checked against, and reads an index only where it finds
/// that layout; it gives nothing where it meets anything else, and the caller asks SQLite instead. What it reads:
///
/// - The table `<index>_data` holds the index as numbered blocks. Block 10 lists the segments: four bytes, then as
///   varints the number of levels, of segments and of writes, and for each level the segments being merged out of it
///   and its segment count, then for each segment its id and its first and last page. A list that begins, after its
///   first four bytes, with four bytes of all ones is of a later layout, which the reader does not know. Block 1
///   holds the number of rows and, for each column, the tokens of every row.
/// - Page `p` of segment `s` is block `(s << 37) + p`. It begins with two big-endian 16-bit offsets: of the first id
///   that begins on the page where it is not a term's first (0 where none does) and of the page's footer, which lists
///   as varints where each term that begins on the page begins, the first from the page's start and the others from
///   the one before. A page's first term is written whole (its length, its bytes), each later one as the bytes it
///   shares with the one before and the length and bytes of the rest. Every term begins with a byte for its index:
///   `'0'` for the main one.
/// - A term's list of rows follows it: the first id, then for each row a varint of twice its places' bytes, plus one
///   where the row takes the place of what older segments hold of it, those bytes, then the next id as the difference
///   from the one before; the first id that begins on a page is whole instead. A list, and a row's places, run on into
///   the next pages, and a list ends where the next term begins or with the segment's last page.
/// - The places of a row are varints, two more than the distance from the place before; in an index of one column
///   no column is named. A row written as taking the place of older ones with no places is deleted.
/// - `<index>_idx(segid, term, pgno)` gives for each page of a segment a term no greater than its first, and the page
///   as `pgno >> 1`: a term's list begins on the page of the greatest such term not greater than it. A merge done in
///   part takes a segment's first pages and moves its first page on, which begins with the term it left off at, while
///   the index of terms still names the pages taken: a list then begins on the segment's first page.
/// - The newest of several segments that hold a row is the one that counts: the segments of a lower level are newer
///   than those of a higher, and of one level a later one than an earlier.
///
/// The index must be of one column that keeps every place of every term (`detail=full`), as ours all are.
struct TermHit {
    std::int64_t id;
    /// The places of the row that hold the term, or where the phrase begins.
    std::int64_t places;
};

using TermHits = std::vector<TermHit, TableAllocator<TermHit>>;

struct IndexHits {
    /// In the order of their ids.
    TermHits hits;
    /// The rows of the index, and the tokens of all of them, as its ranking counts them.
    std::int64_t rows = 0;
    std::int64_t tokens = 0;
};

/// A term of a phrase, and its place from the phrase's first.
struct PhraseTerm {
    std::string term;
    std::uint32_t place = 0;
};

/// The rows of `index` that hold every one of `terms`, the tokens as the tokenizer gives them, at its place from a
/// start, with the number of such starts, as SQLite's walk of a phrase of them finds them; read in one snapshot of the
/// database. The terms come in the order of their places, the first at 0. None where the index is not of the layout the
/// reader knows, where it holds anything that does not agree with that layout, and inside a transaction, whose writes
/// the index keeps in memory until they are committed. A failure is one of SQLite's, such as a stop requested.
Result<std::optional<IndexHits>> read_index_phrase(Database& database, std::string_view index,
                                                   std::span<const PhraseTerm> terms);

/// For each of `terms` in turn, about how many of the index's pages its rows fill, one at the least, up to the first
/// that fills fewer than `fewest`: to weigh the terms of a phrase before any is read. Segments of fewer pages are not
/// weighed. None where the reader would give none.
Result<std::optional<std::vector<std::int64_t>>>
index_term_pages(Database& database, std::string_view index, std::span<const std::string> terms, std::int64_t fewest);

} // namespace tarvelin::sql
