#include "core/storage/sql/fts_terms.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <utility>

namespace tarvelin::sql {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::int64_t kFiguresBlock = 1;
constexpr std::int64_t kSegmentsBlock = 10;
constexpr int kSegmentShift = 37;
/// The version of the layout that the reader was checked against.
constexpr std::int64_t kKnownVersion = 4;
/// The bytes of a page before its first term or row: the two offsets.
constexpr std::size_t kPageStart = 4;
/// The byte that begins every term of the main index.
constexpr std::uint8_t kMainIndex = '0';
/// A row deleted by a newer segment, among the hits of one, until the merge with the older ones drops it.
constexpr std::int64_t kDeleted = -1;
/// Segment ids and page numbers that keep a page's block number within 63 bits, as every index's do.
constexpr std::uint64_t kMostSegment = (std::uint64_t{1} << (63 - kSegmentShift)) - 1;
constexpr std::uint64_t kMostPage = (std::uint64_t{1} << 31) - 1;
/// The most hits that room is made for at once, whatever the index's count of its rows says.
constexpr std::size_t kMostHitsAtOnce = std::size_t{1} << 22;

/// Reads the varint at `at`, which must end before `end`: up to eight bytes of seven bits each, the high bit set on
/// all but the last, and a ninth of eight bits.
bool read_varint(Bytes block, std::size_t& at, std::size_t end, std::uint64_t& value) {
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

struct Segment {
    std::int64_t id = 0;
    std::int64_t first = 0;
    std::int64_t last = 0;
};

/// The segments that the list of segments names, the newest first; none for a list of a layout not known.
std::optional<std::vector<Segment>> segments_of(Bytes block) {
    constexpr std::array<std::uint8_t, 4> kLaterLayout{0xff, 0xff, 0xff, 0xff};
    if (block.size() < kPageStart || (block.size() >= 8 && std::ranges::equal(block.subspan(4, 4), kLaterLayout)))
        return std::nullopt;
    std::size_t at = 4;
    const std::size_t end = block.size();
    std::uint64_t levels = 0;
    std::uint64_t count = 0;
    std::uint64_t writes = 0;
    if (!read_varint(block, at, end, levels) || !read_varint(block, at, end, count) ||
        !read_varint(block, at, end, writes) || levels > end || count > end)
        return std::nullopt;
    std::vector<Segment> newest_first;
    for (std::uint64_t level = 0; level < levels; ++level) {
        std::uint64_t merging = 0;
        std::uint64_t in_level = 0;
        if (!read_varint(block, at, end, merging) || !read_varint(block, at, end, in_level) ||
            in_level > count - newest_first.size())
            return std::nullopt;
        const std::size_t level_start = newest_first.size();
        for (std::uint64_t i = 0; i < in_level; ++i) {
            std::uint64_t id = 0;
            std::uint64_t first = 0;
            std::uint64_t last = 0;
            if (!read_varint(block, at, end, id) || !read_varint(block, at, end, first) ||
                !read_varint(block, at, end, last) || id == 0 || id > kMostSegment || first > kMostPage ||
                last > kMostPage)
                return std::nullopt;
            newest_first.push_back(Segment{static_cast<std::int64_t>(id), static_cast<std::int64_t>(first),
                                           static_cast<std::int64_t>(last)});
        }
        std::reverse(newest_first.begin() + static_cast<std::ptrdiff_t>(level_start), newest_first.end());
    }
    if (at != end || newest_first.size() != count)
        return std::nullopt;
    return newest_first;
}

/// Walks the pages of one segment, from the one where a term may begin, and gathers the rows of the term's list.
class SegmentWalk {
public:
    SegmentWalk(Bytes term, std::int64_t last, TermHits& into) : term_(term), last_(last), into_(into) {}

    /// Takes the next page, and gives whether the list goes on into the one after it.
    bool take(std::int64_t number, Bytes block) {
        if (number != page_ + 1 && page_ != 0)
            return fail();
        page_ = number;
        if (!read_page(block))
            return fail();
        if (state_ == State::Looking) {
            if (!find_term())
                return false;
        } else {
            at_ = kPageStart;
            end_ = terms_.empty() ? footer_ : terms_.front();
            fresh_ = true;
        }
        walk();
        return state_ != State::Done && state_ != State::Broken;
    }

    /// Whether the list was read to its end, or the segment found not to hold the term: not where the walk met
    /// anything that does not agree with the layout, or ran out of pages first.
    bool done() const { return state_ == State::Done; }

private:
    enum class State { Looking, Header, Places, NextId, Done, Broken };

    bool fail() {
        state_ = State::Broken;
        return false;
    }

    /// The page's offsets, and where the terms that begin on it begin.
    bool read_page(Bytes block) {
        block_ = block;
        if (block.size() < kPageStart)
            return false;
        first_id_ = (std::size_t{block[0]} << 8) | block[1];
        footer_ = (std::size_t{block[2]} << 8) | block[3];
        if (footer_ < kPageStart || footer_ > block.size() ||
            (first_id_ != 0 && (first_id_ < kPageStart || first_id_ >= footer_)))
            return false;
        terms_.clear();
        std::size_t at = footer_;
        std::uint64_t offset = 0;
        while (at < block.size()) {
            std::uint64_t step = 0;
            if (!read_varint(block, at, block.size(), step) || (!terms_.empty() && step == 0))
                return false;
            offset += step;
            if (offset < kPageStart || offset >= footer_)
                return false;
            terms_.push_back(static_cast<std::size_t>(offset));
        }
        return true;
    }

    /// On the first page: where the term's list begins, or that the segment does not hold it.
    bool find_term() {
        std::string_view before;
        std::string current;
        for (std::size_t i = 0; i < terms_.size(); ++i) {
            std::size_t at = terms_[i];
            const std::size_t end = i + 1 < terms_.size() ? terms_[i + 1] : footer_;
            std::uint64_t shared = 0;
            std::uint64_t length = 0;
            if (i > 0 && !read_varint(block_, at, end, shared))
                return fail();
            if (!read_varint(block_, at, end, length) || shared > current.size() || length > end - at)
                return fail();
            current.resize(static_cast<std::size_t>(shared));
            current.append(reinterpret_cast<const char*>(block_.data() + at), static_cast<std::size_t>(length));
            at += static_cast<std::size_t>(length);
            const std::string_view wanted(reinterpret_cast<const char*>(term_.data()), term_.size());
            if (current == wanted) {
                at_ = at;
                end_ = end;
                std::uint64_t id = 0;
                if (!read_varint(block_, at_, end_, id))
                    return fail();
                id_ = static_cast<std::int64_t>(id);
                state_ = State::Header;
                fresh_ = false;
                return true;
            }
            if (current > wanted)
                break;
        }
        // A page where no term begins is not one that the segment's index of terms points to.
        if (terms_.empty())
            return fail();
        state_ = State::Done;
        return false;
    }

    /// Reads the list as far as the page holds it.
    void walk() {
        while (true) {
            switch (state_) {
            case State::Header: {
                std::uint64_t header = 0;
                if (!read_varint(block_, at_, end_, header)) {
                    fail();
                    return;
                }
                places_left_ = header >> 1;
                deleted_ = (header & 1) != 0;
                places_ = 0;
                place_begins_ = true;
                state_ = State::Places;
                break;
            }
            case State::Places: {
                const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(places_left_, end_ - at_));
                for (const std::uint8_t byte : block_.subspan(at_, taken)) {
                    // Below two, a varint would name a column, which an index of one column never does.
                    if (place_begins_ && byte < 2) {
                        fail();
                        return;
                    }
                    place_begins_ = byte < 0x80;
                    places_ += place_begins_ ? 1 : 0;
                }
                at_ += taken;
                places_left_ -= taken;
                if (places_left_ > 0) {
                    // The places run on into the next page, unless a term begins first.
                    if (end_ != footer_ || page_ >= last_)
                        fail();
                    return;
                }
                if (!place_begins_ || (places_ == 0 && !deleted_)) {
                    fail();
                    return;
                }
                into_.push_back(TermHit{id_, places_ == 0 ? kDeleted : places_});
                state_ = State::NextId;
                break;
            }
            case State::NextId: {
                if (at_ == end_) {
                    // A term begins here, or the segment ends: the list is over. On a page where neither the list
                    // goes on nor a term begins, something does not agree.
                    if (end_ != footer_ || page_ >= last_)
                        state_ = State::Done;
                    else if (fresh_ && at_ == kPageStart)
                        fail();
                    return;
                }
                // The first id that begins on a page is whole, where the page says it begins.
                if (fresh_ && at_ != first_id_) {
                    fail();
                    return;
                }
                std::uint64_t read = 0;
                if (!read_varint(block_, at_, end_, read)) {
                    fail();
                    return;
                }
                const std::int64_t next = fresh_ ? static_cast<std::int64_t>(read)
                                                 : static_cast<std::int64_t>(static_cast<std::uint64_t>(id_) + read);
                if (next <= id_) {
                    fail();
                    return;
                }
                fresh_ = false;
                id_ = next;
                state_ = State::Header;
                break;
            }
            default: return;
            }
        }
    }

    Bytes term_;
    std::int64_t last_;
    TermHits& into_;
    State state_ = State::Looking;
    std::int64_t page_ = 0;
    Bytes block_;
    std::size_t first_id_ = 0;
    std::size_t footer_ = 0;
    std::vector<std::size_t> terms_;
    /// Where the walk is on the page, and where the term's list may end on it.
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    /// Whether no id has been read on this page yet: the first is whole.
    bool fresh_ = false;
    std::int64_t id_ = 0;
    std::uint64_t places_left_ = 0;
    bool deleted_ = false;
    std::int64_t places_ = 0;
    bool place_begins_ = true;
};

/// The rows of `newer` and those of `older` that it does not hold, in the order of their ids, into `merged`.
void merge_older(const TermHits& newer, const TermHits& older, TermHits& merged) {
    merged.clear();
    merged.reserve(newer.size() + older.size());
    auto old = older.begin();
    for (const TermHit& hit : newer) {
        for (; old != older.end() && old->id < hit.id; ++old)
            merged.push_back(*old);
        if (old != older.end() && old->id == hit.id)
            ++old;
        merged.push_back(hit);
    }
    merged.insert(merged.end(), old, older.end());
}

/// Ends the snapshot that the reader's statements share, however they ended.
struct EndRead {
    Database& database;
    ~EndRead() { (void)database.execute_script("COMMIT"); }
};

} // namespace

Result<std::optional<IndexTerm>> read_index_term(Database& database, std::string_view index, std::string_view term) {
    if (database.in_transaction())
        return std::nullopt;
    TRY(database.execute_script("BEGIN"));
    const EndRead end_read{database};

    bool known = false;
    bool deletes_over = false;
    TRY(database.for_each_row(fmt::format("SELECT k, v FROM {}_config", index), {}, [&](Row& row) {
        const std::string_view key = row.text_view();
        if (key == "version")
            known = row.integer() == kKnownVersion;
        else if (key == "secure-delete")
            deletes_over = row.integer() != 0;
    }));
    if (!known || deletes_over)
        return std::nullopt;

    const std::string block_of = fmt::format("SELECT block FROM {}_data WHERE id = ?1", index);
    IndexTerm read;
    bool figures = false;
    TRY(database.for_each_row(block_of, {kFiguresBlock}, [&](Row& row) {
        // The rows, then the tokens of the one column: a block of more columns is not of an index the reader knows.
        const Bytes block = row.blob_view();
        std::size_t at = 0;
        std::uint64_t rows = 0;
        std::uint64_t tokens = 0;
        figures = block.empty() || (read_varint(block, at, block.size(), rows) &&
                                    read_varint(block, at, block.size(), tokens) && at == block.size());
        read.rows = static_cast<std::int64_t>(rows);
        read.tokens = static_cast<std::int64_t>(tokens);
    }));
    std::optional<std::vector<Segment>> segments;
    TRY(database.for_each_row(block_of, {kSegmentsBlock}, [&](Row& row) { segments = segments_of(row.blob_view()); }));
    if (!figures || !segments)
        return std::nullopt;

    std::string key(1, static_cast<char>(kMainIndex));
    key += term;
    const Bytes key_bytes(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
    const std::string start_of =
        fmt::format("SELECT pgno FROM {}_idx WHERE segid = ?1 AND term <= ?2 ORDER BY term DESC LIMIT 1", index);
    const std::string pages_of =
        fmt::format("SELECT id, block FROM {}_data WHERE id BETWEEN ?1 AND ?2 ORDER BY id", index);
    // The newest segment's list is read into the hits, and each older one's merged into them in turn.
    TermHits older;
    TermHits merged;
    bool first = true;
    read.hits.reserve(std::min(static_cast<std::size_t>(std::max<std::int64_t>(read.rows, 0)), kMostHitsAtOnce));
    for (const Segment& segment : *segments) {
        // A segment emptied by a merge that took all it held names no page.
        if (segment.first == 0 && segment.last == 0)
            continue;
        if (segment.first == 0 || segment.last < segment.first)
            return std::nullopt;
        std::int64_t start = segment.first;
        TRY(database.for_each_row(start_of, {segment.id, Borrowed{key_bytes}},
                                  [&](Row& row) { start = std::max(start, row.integer() >> 1); }));
        TermHits& into = first ? read.hits : older;
        into.clear();
        SegmentWalk walk(key_bytes, segment.last, into);
        const std::int64_t base = segment.id << kSegmentShift;
        TRY(database.for_each_row_while(pages_of, {base + start, base + segment.last}, [&](Row& row) {
            const std::int64_t id = row.integer();
            return walk.take(id - base, row.blob_view());
        }));
        if (!walk.done())
            return std::nullopt;
        if (!first) {
            merge_older(read.hits, older, merged);
            std::swap(read.hits, merged);
        }
        first = false;
    }
    std::erase_if(read.hits, [](const TermHit& hit) { return hit.places == kDeleted; });
    return read;
}

} // namespace tarvelin::sql
