#pragma once

#include "base/index_iterator.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace tarvelin {

/// A list kept in pieces of any length, each shared by the lists that take it from another instead of copying its
/// items. A build after an edit keeps what the build before said of the locales it did not write again: tens of
/// thousands of warnings at 40,000 keys, which copying one by one made a good part of that build.
///
/// A piece that another list shares is never changed: what is added after it goes into a piece of this list's own.
template <class T>
class SharedPieces {
public:
    class const_iterator : public IndexIterator<const_iterator, T> {
    public:
        const_iterator() = default;
        const_iterator(const SharedPieces* list, std::size_t index) : list_(list) { go_to(index); }

        const T& operator*() const { return (*list_->pieces_[piece_])[offset_]; }
        using IndexIterator<const_iterator, T>::operator++;
        const_iterator& operator++() {
            ++index_;
            // Most steps stay in the piece; a step past its end skips the empty pieces after it.
            if (++offset_ == list_->pieces_[piece_]->size())
                go_to(index_);
            return *this;
        }
        const_iterator& operator+=(std::ptrdiff_t n) {
            go_to(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(index_) + n));
            return *this;
        }
        std::size_t index() const { return index_; }

    private:
        void go_to(std::size_t index) {
            index_ = index;
            const std::vector<std::size_t>& ends = list_->ends_;
            piece_ = static_cast<std::size_t>(std::ranges::upper_bound(ends, index) - ends.begin());
            offset_ = index - (piece_ == 0 ? 0 : ends[piece_ - 1]);
        }

        const SharedPieces* list_ = nullptr;
        std::size_t index_ = 0;
        std::size_t piece_ = 0;
        std::size_t offset_ = 0;
    };
    using value_type = T;
    using iterator = const_iterator;

    SharedPieces() = default;
    /// The items of `items`, moved into one piece.
    SharedPieces(std::vector<T>&& items) { add_piece(std::move(items)); }
    SharedPieces(std::initializer_list<T> items) : SharedPieces(std::vector<T>(items)) {}

    std::size_t size() const { return ends_.empty() ? 0 : ends_.back(); }
    bool empty() const { return size() == 0; }
    const T& operator[](std::size_t index) const { return *const_iterator(this, index); }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    /// The pieces in order, some of them perhaps empty.
    std::size_t piece_count() const { return pieces_.size(); }
    std::span<const T> piece(std::size_t index) const { return *pieces_[index]; }

    void push_back(T item) {
        own_last().push_back(std::move(item));
        ++ends_.back();
    }

    /// Adds `items` as a piece of their own.
    void add_piece(std::vector<T>&& items) {
        ends_.push_back(size() + items.size());
        pieces_.push_back(std::make_shared<std::vector<T>>(std::move(items)));
    }

    /// Adds `items`, which others hold too, as a piece shared with them. It is never changed here: a piece held
    /// elsewhere is not this list's alone.
    void add_shared(std::shared_ptr<std::vector<T>> items) {
        ends_.push_back(size() + items->size());
        pieces_.push_back(std::move(items));
    }

    /// Adds the items [begin, end) of `other`: its pieces that lie wholly within them shared, the rest copied.
    void add_range(const SharedPieces& other, std::size_t begin, std::size_t end) {
        for (std::size_t p = 0; p < other.pieces_.size() && begin < end; ++p) {
            const std::size_t first = p == 0 ? 0 : other.ends_[p - 1];
            const std::size_t last = other.ends_[p];
            if (last <= begin || first == last)
                continue;
            const std::size_t to = std::min(last, end);
            if (first == begin && last == to) {
                ends_.push_back(size() + (last - first));
                pieces_.push_back(other.pieces_[p]);
            } else {
                const auto items = other.pieces_[p]->begin();
                add_piece(std::vector<T>(items + static_cast<std::ptrdiff_t>(begin - first),
                                         items + static_cast<std::ptrdiff_t>(to - first)));
            }
            begin = to;
        }
    }

    void clear() {
        pieces_.clear();
        ends_.clear();
    }

    friend bool operator==(const SharedPieces& a, const SharedPieces& b) { return std::ranges::equal(a, b); }

private:
    /// The last piece, when this list alone holds it; else a new piece after it.
    std::vector<T>& own_last() {
        if (pieces_.empty() || pieces_.back().use_count() > 1) {
            ends_.push_back(size());
            pieces_.push_back(std::make_shared<std::vector<T>>());
        }
        return *pieces_.back();
    }

    std::vector<std::shared_ptr<std::vector<T>>> pieces_;
    /// Where each piece ends among the items.
    std::vector<std::size_t> ends_;
};

} // namespace tarvelin
