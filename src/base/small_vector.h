/*
 * Keeps a list's items contiguous behind one pointer, which aims either at a buffer inside the
 * object or at a heap block. Whether the two addresses are equal is the sole record of which it
 * is, so code that changes the pointer must keep the capacity in step with it. Additions from
 * constructors, copies and insertions funnel through one append path, and growing and shrinking
 * both go through a single relocation step. Insertion in the middle appends first and then rotates
 * the new items into place. As relocation changes addresses, pointers and iterators taken before
 * an addition may dangle after it.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace tarvelin {

/// A vector that holds up to `N` items in itself and more on the heap. For lists that most often hold one item and
/// come by the hundred thousand, such as the parts of a message's pattern: a block of the allocator each cost as much
/// as reading the message. Moving one moves its items when they are held in place, so that, unlike a vector's, their
/// addresses change with it.
template <class T, std::size_t N>
class SmallVector {
public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    SmallVector() noexcept = default;
    SmallVector(std::initializer_list<T> items) { append(items.begin(), items.end()); }
    template <std::input_iterator Iterator>
    SmallVector(Iterator first, Iterator last) {
        append(first, last);
    }
    // The vector's block is not taken over: the items are moved out one by one, and the vector is
    // left holding as many moved-from items.
    SmallVector(std::vector<T>&& items) {
        append(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    }
    SmallVector(const std::vector<T>& items) { append(items.begin(), items.end()); }

    SmallVector(const SmallVector& other) { append(other.begin(), other.end()); }
    SmallVector(SmallVector&& other) noexcept { take(std::move(other)); }

    SmallVector& operator=(const SmallVector& other) {
        // Without this test, assigning a list to itself would destroy the items it is about to
        // copy. Clearing keeps the room already held, so a heap block big enough is used again.
        if (this != &other) {
            clear();
            append(other.begin(), other.end());
        }
        return *this;
    }

    SmallVector& operator=(SmallVector&& other) noexcept {
        if (this != &other) {
            // Must come before `take`, which overwrites the pointer without freeing what it
            // pointed at and expects an empty list held in place.
            release();
            take(std::move(other));
        }
        return *this;
    }

    SmallVector& operator=(std::initializer_list<T> items) {
        // Clearing first is harmless even for `v = {v[1], v[0]}`, since the braces have copied the
        // items into an array of their own.
        clear();
        append(items.begin(), items.end());
        return *this;
    }

    ~SmallVector() { release(); }

    /// A copy as a plain vector, for code written for one.
    operator std::vector<T>() const { return std::vector<T>(begin(), end()); }

    iterator begin() noexcept { return data_; }
    iterator end() noexcept { return data_ + size_; }
    const_iterator begin() const noexcept { return data_; }
    const_iterator end() const noexcept { return data_ + size_; }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    size_type size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    size_type capacity() const noexcept { return capacity_; }
    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }

    T& operator[](size_type index) { return data_[index]; }
    const T& operator[](size_type index) const { return data_[index]; }
    T& front() { return data_[0]; }
    const T& front() const { return data_[0]; }
    // The list must not be empty here or in `pop_back`: the unsigned size would wrap below zero.
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }

    // Takes exactly the room asked for, without doubling, and never gives any back.
    void reserve(size_type wanted) {
        if (wanted > capacity_)
            move_to(wanted);
    }

    // With N = 2, a heap list of capacity 8 returns to the inner buffer when it holds 2 items, and
    // gets a block of exactly 3 when it holds 3.
    void shrink_to_fit() {
        if (!is_inline() && size_ < capacity_)
            move_to(size_);
    }

    template <class... Args>
    T& emplace_back(Args&&... args) {
        if (size_ == capacity_) {
            // Built before the move, as an argument may be one of the items.
            T item(std::forward<Args>(args)...);
            move_to(grown_capacity(size_ + 1));
            return *std::construct_at(data_ + size_++, std::move(item));
        }
        return *std::construct_at(data_ + size_++, std::forward<Args>(args)...);
    }

    void push_back(const T& item) { emplace_back(item); }
    void push_back(T&& item) { emplace_back(std::move(item)); }

    void pop_back() { std::destroy_at(data_ + --size_); }

    void clear() noexcept {
        std::destroy(begin(), end());
        size_ = 0;
    }

    // New items are value-initialized, so numbers start at zero. The size rises after each one is
    // made, so that it counts only items that exist.
    void resize(size_type size) {
        if (size < size_) {
            std::destroy(begin() + size, end());
            size_ = size;
            return;
        }
        reserve(size);
        for (; size_ < size; ++size_)
            std::construct_at(data_ + size_);
    }

    template <class... Args>
    iterator emplace(const_iterator position, Args&&... args) {
        // Kept as an index, because the append may relocate the items and leave `position`
        // dangling.
        const auto at = static_cast<size_type>(position - begin());
        emplace_back(std::forward<Args>(args)...);
        // Inserting x at 1 into a, b, c gives a, b, c, x after the append; rotating from index 1
        // makes that a, x, b, c.
        std::rotate(begin() + at, end() - 1, end());
        return begin() + at;
    }

    iterator insert(const_iterator position, const T& item) { return emplace(position, item); }
    iterator insert(const_iterator position, T&& item) { return emplace(position, std::move(item)); }

    // `first` and `last` must not point into this list, as making room for the new items may move
    // the old ones away from under them.
    template <std::input_iterator Iterator>
    iterator insert(const_iterator position, Iterator first, Iterator last) {
        const auto at = static_cast<size_type>(position - begin());
        const size_type old_size = size_;
        append(first, last);
        std::rotate(begin() + at, begin() + old_size, end());
        return begin() + at;
    }

    iterator erase(const_iterator position) { return erase(position, position + 1); }

    iterator erase(const_iterator first, const_iterator last) {
        const auto at = static_cast<size_type>(first - begin());
        const auto count = static_cast<size_type>(last - first);
        // For an empty range the shift below would move each later item onto itself.
        if (count > 0) {
            // Erasing indexes 1 and 2 of a, b, c, d moves d into slot 1; the last two slots, now
            // surplus, are then destroyed while `end()` still counts them.
            std::move(begin() + at + count, end(), begin() + at);
            std::destroy(end() - count, end());
            size_ -= count;
        }
        return begin() + at;
    }

    friend bool operator==(const SmallVector& a, const SmallVector& b) {
        // The form with both ends compares lengths too; capacity and where the items live play no
        // part.
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    bool is_inline() const noexcept { return data_ == inline_data(); }
    // Where items held in place are made; no item need live there yet.
    T* inline_data() noexcept { return reinterpret_cast<T*>(inline_); }
    const T* inline_data() const noexcept { return reinterpret_cast<const T*>(inline_); }

    // With N = 2, the third item brings room for 4 and the fifth room for 8. The capacity is
    // widened before doubling, so that the product is not confined to 32 bits where `size_type` is
    // wider.
    size_type grown_capacity(size_type wanted) const { return std::max(wanted, size_type{capacity_} * 2); }

    template <class Iterator>
    void append(Iterator first, Iterator last) {
        // Forward iterators can be walked twice, so their items are counted and room is made once.
        // A single-pass input can't be counted without using it up, and grows by doubling instead.
        if constexpr (std::forward_iterator<Iterator>)
            reserve(size_ + static_cast<size_type>(std::distance(first, last)));
        for (; first != last; ++first)
            emplace_back(*first);
    }

    /// Moves the items into room for `capacity` of them: in place when that fits, else a block of its own.
    void move_to(size_type capacity) {
        T* room = capacity <= N ? inline_data() : std::allocator<T>().allocate(capacity);
        if (room == data_)
            return;
        std::uninitialized_move(begin(), end(), room);
        std::destroy(begin(), end());
        // Needs the old pointer and capacity, so it runs before both are replaced.
        free_block();
        data_ = room;
        // In place the capacity is thus N even when fewer were asked for; for a block it is the
        // exact count allocated, which deallocation must be given.
        capacity_ = static_cast<Count>(std::max(capacity, N));
    }

    // Expects this list to be empty and in place, as a fresh or released one is. Either way
    // `other` ends up empty, in place and usable again.
    void take(SmallVector&& other) noexcept {
        if (other.is_inline()) {
            std::uninitialized_move(other.begin(), other.end(), data_);
            size_ = other.size_;
            other.clear();
            return;
        }
        // A heap block changes hands whole, so its items stay at their addresses and none is
        // moved.
        data_ = std::exchange(other.data_, other.inline_data());
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, N);
    }

    void release() noexcept {
        clear();
        free_block();
        data_ = inline_data();
        capacity_ = N;
    }

    // Frees memory only; the items in it must have been destroyed or moved out and destroyed
    // before.
    void free_block() noexcept {
        if (!is_inline())
            std::allocator<T>().deallocate(data_, capacity_);
    }

    T* data_ = inline_data();
    // Counted in 32 bits, which no list in memory outgrows: a pattern is part of every entry of a file's table.
    using Count = std::uint32_t;
    Count size_ = 0;
    Count capacity_ = N;
    // Raw bytes, so that a list constructs no T until an item is added; `alignas` makes them fit
    // to hold one.
    alignas(T) std::byte inline_[N * sizeof(T)];
};

} // namespace tarvelin
