#pragma once

#include <utility>

namespace tarvelin {

/// A value held in a block of its own, copied and compared as the value: for the large and rare alternatives of a
/// variant that comes by the hundred thousand, so that the common ones keep it small. Read through `*` and `->`; one
/// that was moved from holds nothing, and may only be assigned or destroyed.
template <class T>
class Boxed {
public:
    Boxed() : held_(new T()) {}
    Boxed(T value) : held_(new T(std::move(value))) {}
    Boxed(const Boxed& other) : held_(new T(*other.held_)) {}
    Boxed(Boxed&& other) noexcept : held_(std::exchange(other.held_, nullptr)) {}
    Boxed& operator=(const Boxed& other) {
        if (this != &other)
            *this = Boxed(other);
        return *this;
    }
    Boxed& operator=(Boxed&& other) noexcept {
        std::swap(held_, other.held_);
        return *this;
    }
    ~Boxed() { delete held_; }

    T& operator*() noexcept { return *held_; }
    const T& operator*() const noexcept { return *held_; }
    T* operator->() noexcept { return held_; }
    const T* operator->() const noexcept { return held_; }

    friend bool operator==(const Boxed& one, const Boxed& other) { return *one.held_ == *other.held_; }

private:
    T* held_;
};

} // namespace tarvelin
