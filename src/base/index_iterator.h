#pragma once

#include <compare>
#include <cstddef>
#include <iterator>
#include <utility>

namespace tarvelin {

/// What a random-access iterator over a list's items by their index says of itself, written once. `Derived` holds the
/// list and gives `operator*`, `operator+=` and `index()`; it may give a faster `operator++` of its own, with
/// `using IndexIterator::operator++` for the other.
template <class Derived, class T>
class IndexIterator {
public:
    using iterator_concept = std::random_access_iterator_tag;
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    pointer operator->() const { return &*self(); }
    reference operator[](difference_type n) const { return *(self() + n); }
    Derived& operator++() { return self() += 1; }
    Derived operator++(int) { return std::exchange(self(), self() + 1); }
    Derived& operator--() { return self() -= 1; }
    Derived operator--(int) { return std::exchange(self(), self() - 1); }
    Derived& operator-=(difference_type n) { return self() += -n; }
    friend Derived operator+(Derived at, difference_type n) { return at += n; }
    friend Derived operator+(difference_type n, Derived at) { return at += n; }
    friend Derived operator-(Derived at, difference_type n) { return at -= n; }
    friend difference_type operator-(const Derived& a, const Derived& b) {
        return static_cast<difference_type>(a.index()) - static_cast<difference_type>(b.index());
    }
    friend bool operator==(const Derived& a, const Derived& b) { return a.index() == b.index(); }
    friend auto operator<=>(const Derived& a, const Derived& b) { return a.index() <=> b.index(); }

private:
    Derived& self() { return static_cast<Derived&>(*this); }
    const Derived& self() const { return static_cast<const Derived&>(*this); }
};

/// The iterator of a list whose items are read by `list[index]`, for a list that needs no faster step.
template <class List, class T>
class ListIterator : public IndexIterator<ListIterator<List, T>, T> {
public:
    ListIterator() = default;
    ListIterator(const List* list, std::size_t index) : list_(list), index_(index) {}

    const T& operator*() const { return (*list_)[index_]; }
    ListIterator& operator+=(std::ptrdiff_t n) {
        index_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(index_) + n);
        return *this;
    }
    std::size_t index() const { return index_; }

private:
    const List* list_ = nullptr;
    std::size_t index_ = 0;
};

} // namespace tarvelin
