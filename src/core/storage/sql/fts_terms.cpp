#include "core/storage/sql/fts_terms.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <string>
#include <type_traits>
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
/// Segment ids and page numbers that keep a page's block number within 63 bits, as every index's do.
constexpr std::uint64_t kMostSegment = (std::uint64_t{1} << (63 - kSegmentShift)) - 1;
constexpr std::uint64_t kMostPage = (std::uint64_t{1} << 31) - 1;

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
    if (!read_index_varint(block, at, end, levels) || !read_index_varint(block, at, end, count) ||
        !read_index_varint(block, at, end, writes) || levels > end || count > end)
        return std::nullopt;
    std::vector<Segment> newest_first;
    for (std::uint64_t level = 0; level < levels; ++level) {
        std::uint64_t merging = 0;
        std::uint64_t in_level = 0;
        if (!read_index_varint(block, at, end, merging) || !read_index_varint(block, at, end, in_level) ||
            in_level > count - newest_first.size())
            return std::nullopt;
        const std::size_t level_start = newest_first.size();
        for (std::uint64_t i = 0; i < in_level; ++i) {
            std::uint64_t id = 0;
            std::uint64_t first = 0;
            std::uint64_t last = 0;
            if (!read_index_varint(block, at, end, id) || !read_index_varint(block, at, end, first) ||
                !read_index_varint(block, at, end, last) || id == 0 || id > kMostSegment || first > kMostPage ||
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

/// A row that holds a term, with where its places are among those of all the term's rows.
struct PlacedHit {
    std::int64_t id;
    std::uint32_t first;
    std::uint32_t places;
};

template <class Hit>
using Hits = std::vector<Hit, TableAllocator<Hit>>;

/// Walks the pages of one segment, from the one where a term may begin, and gathers the rows of the term's list: with
/// the number of their places, or with the places themselves, into `places`. A row deleted has none, until the merge
/// with the older segments drops it.
template <class Hit>
class SegmentWalk {
public:
    static constexpr bool kPlaced = std::is_same_v<Hit, PlacedHit>;

    SegmentWalk(Bytes term, std::int64_t last, Hits<Hit>& into, std::vector<std::uint32_t>* places)
        : term_(term), last_(last), into_(into), places_at_(places) {}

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
            if (!read_index_varint(block, at, block.size(), step) || (!terms_.empty() && step == 0))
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
        std::string current;
        for (std::size_t i = 0; i < terms_.size(); ++i) {
            std::size_t at = terms_[i];
            const std::size_t end = i + 1 < terms_.size() ? terms_[i + 1] : footer_;
            std::uint64_t shared = 0;
            std::uint64_t length = 0;
            if (i > 0 && !read_index_varint(block_, at, end, shared))
                return fail();
            if (!read_index_varint(block_, at, end, length) || shared > current.size() || length > end - at)
                return fail();
            current.resize(static_cast<std::size_t>(shared));
            current.append(reinterpret_cast<const char*>(block_.data() + at), static_cast<std::size_t>(length));
            at += static_cast<std::size_t>(length);
            const std::string_view wanted(reinterpret_cast<const char*>(term_.data()), term_.size());
            if (current == wanted) {
                at_ = at;
                end_ = end;
                std::uint64_t id = 0;
                if (!read_index_varint(block_, at_, end_, id))
                    return fail();
                id_ = static_cast<std::int64_t>(id);
                state_ = State::Header;
                fresh_ = false;
                return true;
            }
            if (std::string_view(current) > wanted)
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
                if (!read_index_varint(block_, at_, end_, header)) {
                    fail();
                    return;
                }
                places_left_ = header >> 1;
                deleted_ = (header & 1) != 0;
                places_ = 0;
                place_begins_ = true;
                if constexpr (kPlaced) {
                    first_place_ = places_at_->size();
                    place_ = 0;
                    value_ = 0;
                    value_bytes_ = 0;
                }
                state_ = State::Places;
                break;
            }
            case State::Places: {
                // Read into locals: the bytes of the block may alias the walk's own state, which kept every step
                // storing it.
                const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(places_left_, end_ - at_));
                bool begins = place_begins_;
                std::int64_t count = places_;
                std::uint32_t place = place_;
                std::uint32_t value = value_;
                int value_bytes = value_bytes_;
                for (const std::uint8_t byte : block_.subspan(at_, taken)) {
                    // Below two, a varint would name a column, which an index of one column never does.
                    if (begins && byte < 2) {
                        fail();
                        return;
                    }
                    begins = byte < 0x80;
                    count += begins ? 1 : 0;
                    if constexpr (kPlaced) {
                        // Places of more than 28 bits are past any text the index holds.
                        value = (value << 7) | (byte & 0x7f);
                        if (++value_bytes > 4) {
                            fail();
                            return;
                        }
                        if (begins) {
                            place += value - 2;
                            places_at_->push_back(place);
                            value = 0;
                            value_bytes = 0;
                        }
                    }
                }
                place_begins_ = begins;
                places_ = count;
                place_ = place;
                value_ = value;
                value_bytes_ = value_bytes;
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
                if constexpr (kPlaced) {
                    if (places_at_->size() > std::numeric_limits<std::uint32_t>::max()) {
                        fail();
                        return;
                    }
                    into_.push_back(
                        PlacedHit{id_, static_cast<std::uint32_t>(first_place_), static_cast<std::uint32_t>(places_)});
                } else {
                    into_.push_back(TermHit{id_, places_});
                }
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
                if (!read_index_varint(block_, at_, end_, read)) {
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
    Hits<Hit>& into_;
    std::vector<std::uint32_t>* places_at_;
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
    /// With the places themselves: where the row's begin, the last read, and the varint being read.
    std::size_t first_place_ = 0;
    std::uint32_t place_ = 0;
    std::uint32_t value_ = 0;
    int value_bytes_ = 0;
};

/// Of the lists of several segments, the newest first, every row in the order of the ids as the newest list that holds
/// it gives it, deleted ones too, into `merged`. The rows of one list below the next of every other are copied at once:
/// those of segments written one after another mostly follow each other.
template <class Hit>
void merge_newest(const std::vector<Hits<Hit>>& lists, Hits<Hit>& merged) {
    std::size_t total = 0;
    for (const Hits<Hit>& list : lists)
        total += list.size();
    merged.reserve(total);
    std::vector<std::size_t> at(lists.size(), 0);
    const auto next_of = [&](std::size_t list) { return lists[list][at[list]].id; };
    while (true) {
        // The first of equals is the newest.
        std::optional<std::size_t> least;
        for (std::size_t list = 0; list < lists.size(); ++list) {
            if (at[list] < lists[list].size() && (!least || next_of(list) < next_of(*least)))
                least = list;
        }
        if (!least)
            return;
        const std::int64_t id = next_of(*least);
        std::int64_t bound = std::numeric_limits<std::int64_t>::max();
        bool held_before = false;
        for (std::size_t list = 0; list < lists.size(); ++list) {
            if (list == *least || at[list] == lists[list].size())
                continue;
            if (next_of(list) == id) {
                held_before = true;
                ++at[list];
            } else {
                bound = std::min(bound, next_of(list));
            }
        }
        const Hits<Hit>& from = lists[*least];
        if (held_before) {
            merged.push_back(from[at[*least]++]);
            continue;
        }
        const auto begin = from.begin() + static_cast<std::ptrdiff_t>(at[*least]);
        const auto end = std::lower_bound(begin, from.end(), bound,
                                          [](const Hit& hit, std::int64_t below) { return hit.id < below; });
        merged.insert(merged.end(), begin, end);
        at[*least] = static_cast<std::size_t>(end - from.begin());
    }
}

/// A term as the main index keys it.
std::string key_of(std::string_view term) {
    std::string key(1, static_cast<char>(kMainIndex));
    key += term;
    return key;
}

/// The page of a segment ?1 where the term ?2 may begin.
std::string start_page_statement(std::string_view index) {
    return fmt::format("SELECT pgno FROM {}_idx WHERE segid = ?1 AND term <= ?2 ORDER BY term DESC LIMIT 1", index);
}

/// The rows of a term that the segments, the newest first, hold; none where a page does not agree with the layout.
template <class Hit>
Result<std::optional<Hits<Hit>>> read_term(Database& database, std::string_view index,
                                           std::span<const Segment> segments, std::string_view term,
                                           std::vector<std::uint32_t>* places) {
    const std::string key = key_of(term);
    const Bytes key_bytes(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
    const std::string start_of = start_page_statement(index);
    const std::string pages_of =
        fmt::format("SELECT id, block FROM {}_data WHERE id BETWEEN ?1 AND ?2 ORDER BY id", index);
    std::vector<Hits<Hit>> lists;
    for (const Segment& segment : segments) {
        // A segment emptied by a merge that took all it held names no page.
        if (segment.first == 0 && segment.last == 0)
            continue;
        if (segment.first == 0 || segment.last < segment.first)
            return std::nullopt;
        std::int64_t start = segment.first;
        TRY(database.for_each_row(start_of, {segment.id, Borrowed{key_bytes}},
                                  [&](Row& row) { start = std::max(start, row.integer() >> 1); }));
        Hits<Hit>& into = lists.emplace_back();
        SegmentWalk<Hit> walk(key_bytes, segment.last, into, places);
        const std::int64_t base = segment.id << kSegmentShift;
        TRY(database.for_each_row_while(pages_of, {base + start, base + segment.last}, [&](Row& row) {
            const std::int64_t id = row.integer();
            return walk.take(id - base, row.blob_view());
        }));
        if (!walk.done())
            return std::nullopt;
        if (into.empty())
            lists.pop_back();
    }
    Hits<Hit> merged;
    if (lists.size() == 1)
        merged = std::move(lists.front());
    else
        merge_newest(lists, merged);
    std::erase_if(merged, [](const Hit& hit) { return hit.places == 0; });
    return merged;
}

/// The rows that hold the terms of a phrase each at its place from a start, with the number of such starts: `terms[i]`,
/// among the rows and places read of each term, is at `offsets[i]`, the first at 0.
TermHits phrase_hits(std::span<const std::size_t> terms, std::span<const std::uint32_t> offsets,
                     const std::vector<Hits<PlacedHit>>& rows, const std::vector<std::vector<std::uint32_t>>& places) {
    TermHits hits;
    // The rows of the term that the fewest hold are looked up among those of the others.
    std::size_t fewest = 0;
    for (std::size_t term = 0; term < rows.size(); ++term) {
        if (rows[term].size() < rows[fewest].size())
            fewest = term;
    }
    std::vector<std::size_t> at(rows.size(), 0);
    std::vector<const PlacedHit*> row_of(rows.size(), nullptr);
    // The next row of a term at or after an id: a few steps on, most often, as every term's rows are those of the
    // phrase and some more.
    const auto find = [&](std::size_t term, std::int64_t id) {
        const Hits<PlacedHit>& of = rows[term];
        std::size_t low = at[term];
        std::size_t step = 1;
        while (low + step < of.size() && of[low + step].id < id) {
            low += step;
            step *= 2;
        }
        const auto begin = of.begin() + static_cast<std::ptrdiff_t>(low);
        const auto end = of.begin() + static_cast<std::ptrdiff_t>(std::min(of.size(), low + step + 1));
        at[term] = static_cast<std::size_t>(
            std::lower_bound(begin, end, id, [](const PlacedHit& hit, std::int64_t below) { return hit.id < below; }) -
            of.begin());
        return at[term] < of.size() && of[at[term]].id == id ? &of[at[term]] : nullptr;
    };
    // Of the row at hand, each place's places, and how far the walk of its starts has gone through them.
    std::vector<std::span<const std::uint32_t>> of_place(terms.size());
    std::vector<std::size_t> next(terms.size(), 0);
    hits.reserve(rows[fewest].size());
    for (const PlacedHit& candidate : rows[fewest]) {
        bool everywhere = true;
        for (std::size_t term = 0; term < rows.size() && everywhere; ++term) {
            row_of[term] = term == fewest ? &candidate : find(term, candidate.id);
            everywhere = row_of[term] != nullptr;
        }
        if (!everywhere)
            continue;
        for (std::size_t place = 0; place < terms.size(); ++place) {
            const PlacedHit& row = *row_of[terms[place]];
            of_place[place] = std::span<const std::uint32_t>(places[terms[place]]).subspan(row.first, row.places);
            next[place] = 0;
        }
        std::int64_t count = 0;
        for (const std::uint32_t start : of_place[0]) {
            bool follows = true;
            for (std::size_t place = 1; place < terms.size() && follows; ++place) {
                const std::span<const std::uint32_t> of = of_place[place];
                const std::uint32_t wanted = start + offsets[place];
                while (next[place] < of.size() && of[next[place]] < wanted)
                    ++next[place];
                follows = next[place] < of.size() && of[next[place]] == wanted;
            }
            count += follows ? 1 : 0;
        }
        if (count > 0)
            hits.push_back(TermHit{candidate.id, count});
    }
    return hits;
}

/// Ends the snapshot that the reader's statements share, however they ended.
struct EndRead {
    Database& database;
    ~EndRead() { (void)database.execute_script("COMMIT"); }
};

/// The index's figures and segments, where the index is of the layout the reader knows.
struct IndexShape {
    std::int64_t rows = 0;
    std::int64_t tokens = 0;
    std::vector<Segment> segments;
};

Result<std::optional<IndexShape>> read_shape(Database& database, std::string_view index) {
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
    IndexShape shape;
    bool figures = false;
    TRY(database.for_each_row(block_of, {kFiguresBlock}, [&](Row& row) {
        // The rows, then the tokens of the one column: a block of more columns is not of an index the reader knows.
        const Bytes block = row.blob_view();
        std::size_t at = 0;
        std::uint64_t rows = 0;
        std::uint64_t tokens = 0;
        figures = block.empty() || (read_index_varint(block, at, block.size(), rows) &&
                                    read_index_varint(block, at, block.size(), tokens) && at == block.size());
        shape.rows = static_cast<std::int64_t>(rows);
        shape.tokens = static_cast<std::int64_t>(tokens);
    }));
    std::optional<std::vector<Segment>> segments;
    TRY(database.for_each_row(block_of, {kSegmentsBlock}, [&](Row& row) { segments = segments_of(row.blob_view()); }));
    if (!figures || !segments)
        return std::nullopt;
    shape.segments = std::move(*segments);
    return shape;
}

/// Runs `read` with the index's figures and segments in one snapshot of the database: none inside a transaction, whose
/// writes the index keeps in memory until they are committed, and for an index not of the layout the reader knows.
template <class Read, class Out = std::invoke_result_t<Read, const IndexShape&>>
Out in_snapshot(Database& database, std::string_view index, Read read) {
    if (database.in_transaction())
        return std::nullopt;
    TRY(database.execute_script("BEGIN"));
    const EndRead end_read{database};
    TRY_ASSIGN(const std::optional<IndexShape> shape, read_shape(database, index));
    if (!shape)
        return std::nullopt;
    return read(*shape);
}

Result<std::optional<IndexHits>> read_phrase(Database& database, std::string_view index, const IndexShape& shape,
                                             std::span<const PhraseTerm> terms) {
    IndexHits read{{}, shape.rows, shape.tokens};
    if (terms.size() == 1) {
        TRY_ASSIGN(std::optional<TermHits> hits,
                   read_term<TermHit>(database, index, shape.segments, terms[0].term, nullptr));
        if (!hits)
            return std::nullopt;
        read.hits = std::move(*hits);
        return read;
    }
    // Each term once, with its places, however often the phrase holds it.
    std::vector<std::string_view> distinct;
    std::vector<std::size_t> term_at(terms.size());
    std::vector<std::uint32_t> places_at(terms.size());
    for (std::size_t i = 0; i < terms.size(); ++i) {
        const auto found = std::ranges::find(distinct, std::string_view(terms[i].term));
        term_at[i] = static_cast<std::size_t>(found - distinct.begin());
        places_at[i] = terms[i].place;
        if (found == distinct.end())
            distinct.emplace_back(terms[i].term);
    }
    std::vector<Hits<PlacedHit>> rows;
    std::vector<std::vector<std::uint32_t>> places(distinct.size());
    for (std::size_t term = 0; term < distinct.size(); ++term) {
        TRY_ASSIGN(std::optional<Hits<PlacedHit>> hits,
                   read_term<PlacedHit>(database, index, shape.segments, distinct[term], &places[term]));
        if (!hits)
            return std::nullopt;
        rows.push_back(std::move(*hits));
    }
    read.hits = phrase_hits(term_at, places_at, rows, places);
    return read;
}

Result<std::optional<std::vector<std::int64_t>>> weigh_terms(Database& database, std::string_view index,
                                                             const IndexShape& shape,
                                                             std::span<const std::string> terms, std::int64_t fewest) {
    // A term's rows begin on the page of the greatest first term not above it, if at all, and end on that of the
    // least above it, or at the segment's end.
    const std::string start_of = start_page_statement(index);
    const std::string end_of =
        fmt::format("SELECT pgno FROM {}_idx WHERE segid = ?1 AND term > ?2 ORDER BY term LIMIT 1", index);
    const std::string block_of = fmt::format("SELECT block FROM {}_data WHERE id = ?1", index);
    TermHits first_page;
    std::vector<std::int64_t> pages;
    for (const std::string& term : terms) {
        const std::string key = key_of(term);
        const Bytes key_bytes(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
        std::int64_t count = 1;
        for (const Segment& segment : shape.segments) {
            // A segment of fewer pages than the least weight asked adds too little to be weighed, and one emptied by a
            // merge nothing; one that does not agree with the layout, the reader refuses.
            if (segment.first == 0 || segment.last < segment.first || segment.last - segment.first + 1 < fewest)
                continue;
            std::int64_t start = segment.first;
            std::int64_t end = segment.last;
            TRY(database.for_each_row(start_of, {segment.id, Borrowed{key_bytes}},
                                      [&](Row& row) { start = std::max(start, row.integer() >> 1); }));
            TRY(database.for_each_row(end_of, {segment.id, Borrowed{key_bytes}},
                                      [&](Row& row) { end = std::min(end, row.integer() >> 1); }));
            first_page.clear();
            SegmentWalk<TermHit> walk(key_bytes, segment.last, first_page, nullptr);
            bool more = false;
            TRY(database.for_each_row(block_of, {(segment.id << kSegmentShift) + start},
                                      [&](Row& row) { more = walk.take(start, row.blob_view()); }));
            if (more || !first_page.empty())
                count += std::max<std::int64_t>(end - start, 0) + 1;
        }
        pages.push_back(count);
        if (count < fewest)
            break;
    }
    return pages;
}

} // namespace

Result<std::optional<IndexHits>> read_index_phrase(Database& database, std::string_view index,
                                                   std::span<const PhraseTerm> terms) {
    if (terms.empty() || terms.front().place != 0)
        return std::nullopt;
    for (std::size_t i = 1; i < terms.size(); ++i) {
        if (terms[i].place <= terms[i - 1].place)
            return std::nullopt;
    }
    return in_snapshot(database, index,
                       [&](const IndexShape& shape) { return read_phrase(database, index, shape, terms); });
}

Result<std::optional<std::vector<std::int64_t>>>
index_term_pages(Database& database, std::string_view index, std::span<const std::string> terms, std::int64_t fewest) {
    return in_snapshot(database, index,
                       [&](const IndexShape& shape) { return weigh_terms(database, index, shape, terms, fewest); });
}

} // namespace tarvelin::sql
