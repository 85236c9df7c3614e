#include "base/line_merge.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace tarvelin {

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    // Made at its size at once: grown by doubling, the lines of a file of 40,000 were copied sixteen times, and the
    // larger blocks mapped and unmapped, each waiting on the memory map behind the other threads' page faults.
    lines.reserve(static_cast<std::size_t>(std::ranges::count(text, '\n')) + 1);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

namespace {

using Lines = std::vector<std::string_view>;
using Hunk = LineChange;

/// Beyond this many differing lines the middle of a diff is taken as one change: an edit and an outside change each
/// touch a few lines.
constexpr std::ptrdiff_t kMostDifferences = 1000;

/// The changes from `base` to `other`, in the order of the base: the shortest edit, found by following the diagonals
/// of equal lines, which costs the size of the texts times the number of lines that differ.
std::vector<Hunk> diff(const Lines& base, const Lines& other) {
    std::size_t head = 0;
    while (head < base.size() && head < other.size() && base[head] == other[head])
        ++head;
    std::size_t tail = 0;
    while (tail < base.size() - head && tail < other.size() - head &&
           base[base.size() - 1 - tail] == other[other.size() - 1 - tail])
        ++tail;
    const auto n = static_cast<std::ptrdiff_t>(base.size() - head - tail);
    const auto m = static_cast<std::ptrdiff_t>(other.size() - head - tail);
    const auto whole = [&] {
        return std::vector<Hunk>{{head, head + static_cast<std::size_t>(n), head, head + static_cast<std::size_t>(m)}};
    };
    if (n == 0 && m == 0)
        return {};
    if (n == 0 || m == 0)
        return whole();
    const auto same = [&](std::ptrdiff_t x, std::ptrdiff_t y) {
        return base[head + static_cast<std::size_t>(x)] == other[head + static_cast<std::size_t>(y)];
    };
    // For each number of differences d, the furthest line of the base reached on each diagonal k from -d to d.
    std::vector<std::vector<std::ptrdiff_t>> reached;
    std::vector<std::ptrdiff_t> furthest{0};
    std::ptrdiff_t d = 0;
    for (;; ++d) {
        if (d > kMostDifferences || d > n + m)
            return whole();
        std::vector<std::ptrdiff_t> now(static_cast<std::size_t>(2 * d + 1));
        const auto before = [&](std::ptrdiff_t k) { return furthest[static_cast<std::size_t>(k + d - 1)]; };
        bool done = false;
        for (std::ptrdiff_t k = -d; k <= d; k += 2) {
            std::ptrdiff_t x = 0;
            if (d > 0)
                x = k == -d || (k != d && before(k - 1) < before(k + 1)) ? before(k + 1) : before(k - 1) + 1;
            std::ptrdiff_t y = x - k;
            while (x < n && y < m && same(x, y)) {
                ++x;
                ++y;
            }
            now[static_cast<std::size_t>(k + d)] = x;
            if (x >= n && y >= m)
                done = true;
        }
        reached.push_back(now);
        furthest = std::move(now);
        if (done)
            break;
    }
    // Back from the end, one difference at a time: each step is one line taken out of the base or put in.
    std::vector<Hunk> hunks;
    std::ptrdiff_t x = n;
    std::ptrdiff_t y = m;
    for (; d > 0; --d) {
        const std::vector<std::ptrdiff_t>& previous = reached[static_cast<std::size_t>(d - 1)];
        const auto at = [&](std::ptrdiff_t k) { return previous[static_cast<std::size_t>(k + d - 1)]; };
        const std::ptrdiff_t k = x - y;
        const bool inserted = k == -d || (k != d && at(k - 1) < at(k + 1));
        const std::ptrdiff_t from_k = inserted ? k + 1 : k - 1;
        const std::ptrdiff_t from_x = at(from_k);
        const std::ptrdiff_t from_y = from_x - from_k;
        // The step lands at (from_x, from_y) moved by one, then follows equal lines to (x, y).
        const std::ptrdiff_t step_x = inserted ? from_x : from_x + 1;
        const std::ptrdiff_t step_y = inserted ? from_y + 1 : from_y;
        const auto begin = head + static_cast<std::size_t>(from_x);
        const auto from = head + static_cast<std::size_t>(from_y);
        const auto end = head + static_cast<std::size_t>(step_x);
        const auto to = head + static_cast<std::size_t>(step_y);
        // Steps met from the end: one that ends where the hunk begins, with no equal line between, joins it.
        if (!hunks.empty() && hunks.back().begin == end && hunks.back().from == to && step_x == x && step_y == y) {
            hunks.back().begin = begin;
            hunks.back().from = from;
        } else {
            hunks.push_back({begin, end, from, to});
        }
        x = from_x;
        y = from_y;
    }
    std::ranges::reverse(hunks);
    return hunks;
}

/// Whether two changes of the base touch the same lines: they overlap, or insert at one place, or one inserts inside
/// the lines the other replaces.
bool meet(const Hunk& a, const Hunk& b) {
    const bool a_inserts = a.begin == a.end;
    const bool b_inserts = b.begin == b.end;
    if (a_inserts && b_inserts)
        return a.begin == b.begin;
    if (a_inserts)
        return b.begin < a.begin && a.begin < b.end;
    if (b_inserts)
        return a.begin < b.begin && b.begin < a.end;
    return a.begin < b.end && b.begin < a.end;
}

/// Whether `a` comes before `b` in the merged text, for changes that do not meet.
bool before(const Hunk& a, const Hunk& b) {
    return a.begin < b.begin || (a.begin == b.begin && a.begin == a.end);
}

struct Side {
    const Lines& lines;
    const std::vector<Hunk>& hunks;
    std::size_t next = 0;
};

void append(std::string& out, const Lines& lines, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        out += lines[i];
}

/// Base lines `begin` to `end` as one side left them, with its changes `first` to `last`, which lie within.
std::string side_text(const Lines& base, const Side& side, std::size_t first, std::size_t last, std::size_t begin,
                      std::size_t end) {
    std::string text;
    std::size_t at = begin;
    for (std::size_t k = first; k < last; ++k) {
        const Hunk& hunk = side.hunks[k];
        append(text, base, at, hunk.begin);
        append(text, side.lines, hunk.from, hunk.to);
        at = hunk.end;
    }
    append(text, base, at, end);
    return text;
}

/// Appends to `out` the merge of the edits from `base` to `ours` and to `theirs`, and gives the places they met.
std::size_t merge_middle(std::string& out, std::string_view base, std::string_view ours, std::string_view theirs);

} // namespace

SharedLines shared_lines(std::initializer_list<std::string_view> texts) {
    const std::string_view first = *texts.begin();
    std::size_t alike = first.size();
    for (const std::string_view text : texts)
        alike = std::min<std::size_t>(alike, std::ranges::mismatch(first, text).in1 - first.begin());
    // Up to the end of the last line the start holds whole.
    const std::size_t line_end = alike == 0 ? std::string_view::npos : first.rfind('\n', alike - 1);
    SharedLines shared{line_end == std::string_view::npos ? 0 : line_end + 1};
    alike = first.size() - shared.head;
    for (const std::string_view text : texts) {
        const std::string_view rest = text.substr(shared.head);
        alike = std::min<std::size_t>(alike, std::mismatch(first.rbegin(),
                                                           first.rend() - static_cast<std::ptrdiff_t>(shared.head),
                                                           rest.rbegin(), rest.rend())
                                                     .first -
                                                 first.rbegin());
    }
    // From the start of the first line the end holds whole: one that starts a line in every text, or after a line end
    // that all share.
    const bool starts_lines = std::ranges::all_of(texts, [&](std::string_view text) {
        return text.size() - shared.head == alike || text[text.size() - alike - 1] == '\n';
    });
    if (starts_lines) {
        shared.tail = alike;
    } else {
        const std::size_t feed = first.find('\n', first.size() - alike);
        shared.tail = feed == std::string_view::npos ? 0 : first.size() - feed - 1;
    }
    return shared;
}

std::vector<LineChange> diff_lines(const std::vector<std::string_view>& before,
                                   const std::vector<std::string_view>& after) {
    return diff(before, after);
}

LineMerge merge_lines(std::string_view base, std::string_view ours, std::string_view theirs) {
    if (ours == theirs || theirs == base)
        return {std::string(ours)};
    if (ours == base)
        return {std::string(theirs)};
    // The lines that all three share at either end are merged as they are: only those between are compared.
    const SharedLines shared = shared_lines({base, ours, theirs});
    const auto middle = [&](std::string_view text) {
        return text.substr(shared.head, text.size() - shared.head - shared.tail);
    };
    LineMerge merged;
    merged.text.reserve(std::max(ours.size(), theirs.size()) + 64);
    merged.text.append(base.substr(0, shared.head));
    merged.conflicts = merge_middle(merged.text, middle(base), middle(ours), middle(theirs));
    merged.text.append(base.substr(base.size() - shared.tail));
    return merged;
}

namespace {

std::size_t merge_middle(std::string& out, std::string_view base, std::string_view ours, std::string_view theirs) {
    const Lines base_lines = lines_of(base);
    const Lines our_lines = lines_of(ours);
    const Lines their_lines = lines_of(theirs);
    const std::vector<Hunk> our_hunks = diff(base_lines, our_lines);
    const std::vector<Hunk> their_hunks = diff(base_lines, their_lines);
    Side us{our_lines, our_hunks};
    Side them{their_lines, their_hunks};

    std::size_t conflicts = 0;
    std::size_t at = 0; // the first base line not yet in `out`
    const auto take = [&](Side& side) {
        const Hunk& hunk = side.hunks[side.next++];
        append(out, base_lines, at, hunk.begin);
        append(out, side.lines, hunk.from, hunk.to);
        at = hunk.end;
    };
    while (us.next < our_hunks.size() || them.next < their_hunks.size()) {
        if (them.next == their_hunks.size()) {
            take(us);
            continue;
        }
        if (us.next == our_hunks.size()) {
            take(them);
            continue;
        }
        const Hunk& mine = our_hunks[us.next];
        const Hunk& other = their_hunks[them.next];
        if (!meet(mine, other)) {
            take(before(mine, other) ? us : them);
            continue;
        }
        // The changes that meet, on either side, grow one region of the base until nothing more meets it.
        Hunk region{std::min(mine.begin, other.begin), std::max(mine.end, other.end)};
        std::size_t our_last = us.next + 1;
        std::size_t their_last = them.next + 1;
        for (bool grew = true; grew;) {
            grew = false;
            for (auto [side, last] : {std::pair{&us, &our_last}, std::pair{&them, &their_last}}) {
                while (*last < side->hunks.size() && meet(side->hunks[*last], region)) {
                    region.end = std::max(region.end, side->hunks[*last].end);
                    ++*last;
                    grew = true;
                }
            }
        }
        append(out, base_lines, at, region.begin);
        const std::string their_text = side_text(base_lines, them, them.next, their_last, region.begin, region.end);
        const std::string our_text = side_text(base_lines, us, us.next, our_last, region.begin, region.end);
        out += their_text;
        if (our_text != their_text) {
            if (!their_text.empty() && their_text.back() != '\n' && !our_text.empty())
                out += '\n';
            out += our_text;
            ++conflicts;
        }
        at = region.end;
        us.next = our_last;
        them.next = their_last;
    }
    append(out, base_lines, at, base_lines.size());
    return conflicts;
}

} // namespace

} // namespace tarvelin
