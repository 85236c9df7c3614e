/*
 * Finds the edits between two texts grapheme by grapheme and plays them as splices. The texts are
 * cut into graphemes, Myers recurses over index ranges of them and reports equal, removed and
 * inserted runs from left to right, and TextHook turns those indices into positions in the
 * document's unit. The order matters, since the hook keeps one running position in the text as
 * already changed. The first splice that fails ends the diff, and those before it are not taken
 * back.
 */
#include "lattiq/transaction/text_diff.h"

#include <numeric>

namespace lattiq {
namespace {

using Graphemes = std::vector<std::string_view>;

/// Receives the runs of a diff and replays them on the text as splices.
class TextHook {
public:
    TextHook(TextEncoding encoding, const TextSplice& splice, const Graphemes& old_text, const Graphemes& new_text)
        : encoding_(encoding), splice_(splice), old_(old_text), new_(new_text) {}

    Result<> equal(size_t old_index, size_t, size_t length) {
        position_ += widths(old_, old_index, length);
        return {};
    }

    // The position stays put, because what followed the removed run now starts there.
    Result<> remove(size_t old_index, size_t old_length, size_t) {
        return splice_(position_, widths(old_, old_index, old_length), {});
    }

    Result<> insert(size_t, size_t new_index, size_t new_length) {
        std::string text;
        for (size_t i = new_index; i < new_index + new_length; ++i)
            text += new_[i];
        TRY(splice_(position_, 0, text));
        position_ += width(encoding_, text);
        return {};
    }

    const Graphemes& old_text() const { return old_; }
    const Graphemes& new_text() const { return new_; }

private:
    // Indices count graphemes and positions count the encoding's units, so a run has to be
    // measured: U+1F44D is one grapheme but 2 units in UTF-16 and 4 in UTF-8.
    size_t widths(const Graphemes& text, size_t start, size_t length) const {
        size_t total = 0;
        for (size_t i = start; i < start + length; ++i)
            total += width(encoding_, text[i]);
        return total;
    }

    TextEncoding encoding_;
    const TextSplice& splice_;
    const Graphemes& old_;
    const Graphemes& new_;
    size_t position_ = 0;
};

/// The furthest point reached on each diagonal, diagonals counted from `-max_d`.
class Diagonals {
public:
    // Diagonal k lies at slot k + max_d, so with a max_d of 5 the 11 slots take -5 to 5.
    explicit Diagonals(size_t max_d) : offset_(static_cast<ptrdiff_t>(max_d)), values_(2 * max_d + 1, 0) {}

    size_t& operator[](ptrdiff_t k) { return values_[static_cast<size_t>(k + offset_)]; }

private:
    ptrdiff_t offset_;
    std::vector<size_t> values_;
};

/// Myers' difference in linear space: the middle snake splits each problem in two.
class Myers {
public:
    Myers(TextHook& hook, size_t max_d) : hook_(hook), vf_(max_d), vb_(max_d) {}

    // Works on the old graphemes [a, b) and the new ones [c, e). For "abcd" to "abxd" the trimmed
    // ends leave "c" against "x", and the split then yields an insert of "x" at 2 and a removal of
    // one grapheme at 3. The common suffix is reported last to keep the left-to-right order.
    Result<> conquer(size_t a, size_t b, size_t c, size_t e) {
        const size_t prefix = common_prefix(a, b, c, e);
        if (prefix > 0)
            TRY(hook_.equal(a, c, prefix));
        a += prefix;
        c += prefix;
        const size_t suffix = common_suffix(a, b, c, e);
        b -= suffix;
        e -= suffix;
        if (a == b && c == e) {
        } else if (a == b) {
            TRY(hook_.insert(a, c, e - c));
        } else if (c == e) {
            TRY(hook_.remove(a, b - a, c));
        } else if (const auto snake = middle_snake(a, b - a, c, e - c)) {
            // The split point is where the snake starts, so the second half opens with it as a
            // common prefix.
            TRY(conquer(a, snake->first, c, snake->second));
            TRY(conquer(snake->first, b, snake->second, e));
        } else {
            TRY(hook_.remove(a, b - a, c));
            TRY(hook_.insert(a, c, e - c));
        }
        if (suffix > 0)
            TRY(hook_.equal(b, e, suffix));
        return {};
    }

private:
    bool same(size_t old_index, size_t new_index) const {
        return hook_.old_text()[old_index] == hook_.new_text()[new_index];
    }

    size_t common_prefix(size_t a, size_t b, size_t c, size_t e) const {
        size_t length = 0;
        while (a + length < b && c + length < e && same(a + length, c + length))
            ++length;
        return length;
    }

    size_t common_suffix(size_t a, size_t b, size_t c, size_t e) const {
        size_t length = 0;
        while (b - length > a && e - length > c && same(b - length - 1, e - length - 1))
            ++length;
        return length;
    }

    std::optional<std::pair<size_t, size_t>> middle_snake(size_t a, size_t n, size_t c, size_t m) {
        const auto delta = static_cast<ptrdiff_t>(n) - static_cast<ptrdiff_t>(m);
        const bool odd = (delta & 1) != 0;
        // The arrays are shared by the whole recursion, yet only slot 1 needs a reset: round 0
        // reads that one, and later rounds read only slots already written in the same search.
        vf_[1] = 0;
        vb_[1] = 0;
        const auto d_max = static_cast<ptrdiff_t>((n + m) - (n + m) / 2 + 1);
        const auto sn = static_cast<ptrdiff_t>(n);
        const auto sm = static_cast<ptrdiff_t>(m);
        for (ptrdiff_t d = 0; d < d_max; ++d) {
            for (ptrdiff_t k = d; k >= -d; k -= 2) {
                auto x = static_cast<ptrdiff_t>(k == -d || (k != d && vf_[k - 1] < vf_[k + 1]) ? vf_[k + 1]
                                                                                               : vf_[k - 1] + 1);
                ptrdiff_t y = x - k;
                const ptrdiff_t x0 = x;
                const ptrdiff_t y0 = y;
                if (x < sn && y < sm && y >= 0)
                    x += static_cast<ptrdiff_t>(
                        common_prefix(a + static_cast<size_t>(x), a + n, c + static_cast<size_t>(y), c + m));
                vf_[k] = static_cast<size_t>(x);
                // The two searches meet in the forward pass when delta is odd and in the backward
                // pass when it is even. Diagonal k of one is delta - k of the other, and they
                // overlap once their lengths together reach n. The bound on d keeps out slots the
                // other side has not written yet.
                if (odd && std::abs(k - delta) <= d - 1 && x + static_cast<ptrdiff_t>(vb_[-(k - delta)]) >= sn)
                    return std::pair(a + static_cast<size_t>(x0), c + static_cast<size_t>(y0));
            }
            for (ptrdiff_t k = d; k >= -d; k -= 2) {
                auto x = static_cast<ptrdiff_t>(k == -d || (k != d && vb_[k - 1] < vb_[k + 1]) ? vb_[k + 1]
                                                                                               : vb_[k - 1] + 1);
                ptrdiff_t y = x - k;
                if (x < sn && y < sm && y >= 0) {
                    x += static_cast<ptrdiff_t>(
                        common_suffix(a, a + n - static_cast<size_t>(x), c, c + m - static_cast<size_t>(y)));
                    y = x - k;
                }
                vb_[k] = static_cast<size_t>(x);
                if (!odd && std::abs(k - delta) <= d && x + static_cast<ptrdiff_t>(vf_[-(k - delta)]) >= sn)
                    return std::pair(a + n - static_cast<size_t>(x), c + m - static_cast<size_t>(y));
            }
        }
        return std::nullopt;
    }

    TextHook& hook_;
    Diagonals vf_;
    Diagonals vb_;
};

} // namespace

Result<> diff_text(std::string_view current, std::string_view text, TextEncoding encoding, const TextSplice& splice) {
    const Graphemes old_text = split_elements(TextEncoding::GraphemeCluster, current);
    const Graphemes new_text = split_elements(TextEncoding::GraphemeCluster, text);
    TextHook hook(encoding, splice, old_text, new_text);
    const size_t total = old_text.size() + new_text.size();
    // No subproblem is larger than the whole, so arrays sized for the whole fit every level of the
    // recursion.
    Myers myers(hook, total - total / 2 + 1);
    return myers.conquer(0, old_text.size(), 0, new_text.size());
}

Result<> update_text(Lattiq& doc, TransactionInner& tx, const ExId& obj, std::string_view text) {
    // Read under the same scope that splice_text counts under, so that the positions of the diff
    // fit.
    TRY_ASSIGN(const std::string current, doc.text(obj, tx.scope()));
    const TextSplice splice = [&](size_t index, size_t deleted, std::string_view inserted) -> Result<> {
        TRY_ASSIGN(const ObjMeta meta, tx.exid_to_obj(doc, obj));
        if (meta.type != ObjType::Text)
            return fail(ErrorKind::InvalidOp, to_string(meta.type));
        return tx.splice_text(doc, obj, index, static_cast<int64_t>(deleted), inserted);
    };
    return diff_text(current, text, doc.text_encoding(), splice);
}

} // namespace lattiq
