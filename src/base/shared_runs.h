#pragma once

#include "base/index_iterator.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tarvelin {

/// A list kept in runs of `Run` items, each run shared by the copies of the list until one of them changes an item of
/// it. Copying the list costs a count a run; changing an item copies the run it lies in, unless this list alone holds
/// it. What a build keeps from the one before, where an edit changes few items of many, is copied this way.
///
/// Items of different runs may be changed from different threads at once; those of one run from one thread at a time.
template <class T, std::size_t Run = 1024>
class SharedRuns {
public:
    static constexpr std::size_t kRun = Run;

    using const_iterator = ListIterator<SharedRuns, T>;
    using value_type = T;
    using iterator = const_iterator;

    SharedRuns() = default;
    explicit SharedRuns(std::size_t count) { resize(count); }
    /// Takes the items of `items`, moved into runs.
    explicit SharedRuns(std::vector<T>&& items) {
        runs_.reserve((items.size() + Run - 1) / Run);
        for (std::size_t begin = 0; begin < items.size(); begin += Run) {
            const auto from = items.begin() + static_cast<std::ptrdiff_t>(begin);
            const auto to = items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), begin + Run));
            runs_.push_back(
                std::make_shared<std::vector<T>>(std::make_move_iterator(from), std::make_move_iterator(to)));
        }
        size_ = items.size();
        items.clear();
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T& operator[](std::size_t index) const { return (*runs_[index / Run])[index % Run]; }
    const T& at(std::size_t index) const {
        if (index >= size_)
            throw std::out_of_range("SharedRuns::at");
        return (*this)[index];
    }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size_ - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

    /// The item `index`, to change: its run is copied first when another list shares it.
    T& changed(std::size_t index) {
        std::shared_ptr<std::vector<T>>& run = runs_[index / Run];
        if (run.use_count() > 1)
            run = std::make_shared<std::vector<T>>(*run);
        return (*run)[index % Run];
    }

    /// The item `index`, to overwrite as every item of its run will be: a run that another list shares is replaced by
    /// one of default items, not copied.
    T& renewed(std::size_t index) {
        std::shared_ptr<std::vector<T>>& run = runs_[index / Run];
        if (run.use_count() > 1)
            run = std::make_shared<std::vector<T>>(run->size());
        return (*run)[index % Run];
    }

    void push_back(T item) {
        if (size_ % Run == 0) {
            runs_.push_back(std::make_shared<std::vector<T>>());
            runs_.back()->reserve(Run);
        } else if (runs_.back().use_count() > 1) {
            runs_.back() = std::make_shared<std::vector<T>>(*runs_.back());
        }
        runs_.back()->push_back(std::move(item));
        ++size_;
    }

    /// Grows with default items, or lets the last go.
    void resize(std::size_t count) {
        while (size_ > count) {
            const std::size_t in_last = (size_ - 1) % Run + 1;
            const std::size_t dropped = std::min(in_last, size_ - count);
            if (dropped == in_last) {
                runs_.pop_back();
            } else {
                changed(size_ - 1);
                runs_.back()->resize(in_last - dropped);
            }
            size_ -= dropped;
        }
        while (size_ < count) {
            if (size_ % Run == 0)
                runs_.push_back(std::make_shared<std::vector<T>>());
            else
                changed(size_ - 1);
            const std::size_t added = std::min(Run - size_ % Run, count - size_);
            runs_.back()->resize(runs_.back()->size() + added);
            size_ += added;
        }
    }

    void clear() {
        runs_.clear();
        size_ = 0;
    }

    /// The runs, `Run` items each but the last.
    std::size_t run_count() const { return runs_.size(); }

    friend bool operator==(const SharedRuns& a, const SharedRuns& b) {
        if (a.size_ != b.size_)
            return false;
        for (std::size_t r = 0; r < a.runs_.size(); ++r) {
            if (a.runs_[r] != b.runs_[r] && *a.runs_[r] != *b.runs_[r])
                return false;
        }
        return true;
    }

private:
    std::vector<std::shared_ptr<std::vector<T>>> runs_;
    std::size_t size_ = 0;
};

} // namespace tarvelin
