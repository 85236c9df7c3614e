#pragma once

#include "base/parallel.h"

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// A list of texts kept for a long while, in runs of `kRun` texts, each run's one after another in one buffer.
/// Hundreds of thousands of short texts kept each as a string of its own take two to three times their bytes, a block
/// and a string's header apiece. A list packed again after an edit shares with the list before the runs that stayed.
class PackedTexts {
public:
    /// As many texts as a build prints together (`kPrintRun`), so that a run printed again is a run packed again.
    static constexpr std::size_t kRun = 1024;

    PackedTexts() = default;

    /// The texts of a list of strings, its runs packed side by side.
    template <class Texts>
    requires std::same_as<std::ranges::range_value_t<Texts>, std::string> &&
        std::ranges::random_access_range<const Texts>
    explicit PackedTexts(const Texts& texts) : PackedTexts(texts, nullptr, {}) {}

    /// The same, where `taken` marks, by run of `kRun` texts, the runs whose texts are those that `before` holds there:
    /// those runs are shared with it rather than packed again: packing them all again after each edit of a large
    /// project was a share of the build's longest writer. A run not taken whose texts are still those of `before`, as
    /// every run of a locale printed again to ready it for an edit is, is shared too, rather than held twice.
    template <class Texts>
    requires std::same_as<std::ranges::range_value_t<Texts>, std::string> &&
        std::ranges::random_access_range<const Texts>
        PackedTexts(const Texts& texts, const PackedTexts* before, const std::vector<bool>& taken) {
        const std::size_t size = std::ranges::size(texts);
        runs_.resize((size + kRun - 1) / kRun);
        parallel_for(runs_.size(), [&](std::size_t run) {
            const std::size_t begin = run * kRun;
            const std::size_t count = std::min(kRun, size - begin);
            std::vector<std::string_view> views(count);
            for (std::size_t i = 0; i < count; ++i)
                views[i] = texts[begin + i];
            if (before && before->holds_run(run, count) &&
                ((run < taken.size() && taken[run]) || before->runs_[run]->holds(views))) {
                runs_[run] = before->runs_[run];
                return;
            }
            runs_[run] = std::make_shared<const Run>(views);
        });
        number_runs();
    }

    /// The texts of each group of a list of lists of strings, the groups in turn, a run of `kRun` groups' texts packed
    /// together.
    template <class Groups>
    requires std::same_as<std::ranges::range_value_t<Groups>, std::vector<std::string>> &&
        std::ranges::random_access_range<const Groups>
    explicit PackedTexts(const Groups& groups) : PackedTexts(groups, nullptr, {}) {}

    /// The same, where `taken` marks, by run of `kRun` groups, the runs whose groups are those that `before`, packed
    /// so, holds there: those runs are shared with it. A table's cells, a few texts an entry, were packed again whole
    /// after each edit, some 44 MB for a locale of 300,000 keys.
    template <class Groups>
    requires std::same_as<std::ranges::range_value_t<Groups>, std::vector<std::string>> &&
        std::ranges::random_access_range<const Groups>
        PackedTexts(const Groups& groups, const PackedTexts* before, const std::vector<bool>& taken) {
        const std::size_t count = std::ranges::size(groups);
        runs_.resize((count + kRun - 1) / kRun);
        const bool shares = before && before->runs_.size() == runs_.size();
        parallel_for(runs_.size(), [&](std::size_t run) {
            if (shares && run < taken.size() && taken[run]) {
                runs_[run] = before->runs_[run];
                return;
            }
            std::vector<std::string_view> views;
            for (std::size_t i = run * kRun; i < std::min(count, (run + 1) * kRun); ++i)
                views.insert(views.end(), groups[i].begin(), groups[i].end());
            runs_[run] = std::make_shared<const Run>(views);
        });
        number_runs();
    }

    std::size_t size() const { return size_; }
    /// The bytes of all the texts together.
    std::size_t byte_size() const { return byte_size_; }
    std::string_view operator[](std::size_t index) const {
        const std::size_t run = run_of(index);
        return runs_[run]->text(index - begin_of(run));
    }

    /// Whether the text `index` lies in a run that `other` holds too, and so is the same there.
    bool shares_text(const PackedTexts& other, std::size_t index) const {
        const std::size_t run = run_of(index);
        return run < other.runs_.size() && runs_[run] == other.runs_[run] && begin_of(run) == other.begin_of(run);
    }

private:
    /// The texts of one run, one after another, after where each ends, in one block, as a run is kept for long: beside
    /// texts of some fifty bytes on average, as a table's cells and a String Catalog's records are, an end of eight
    /// bytes and a block of its own for the ends were an eighth of what the run held.
    class Run {
    public:
        explicit Run(std::span<const std::string_view> texts);

        std::size_t size() const { return size_; }
        std::size_t bytes() const { return size_ == 0 ? 0 : ends()[size_ - 1]; }
        /// Whether its texts are `texts`.
        bool holds(std::span<const std::string_view> texts) const {
            if (texts.size() != size_)
                return false;
            for (std::size_t i = 0; i < size_; ++i) {
                if (text(i) != texts[i])
                    return false;
            }
            return true;
        }
        std::string_view text(std::size_t index) const {
            const std::uint32_t begin = index == 0 ? 0 : ends()[index - 1];
            return {reinterpret_cast<const char*>(block_.get()) + begin_of_texts() + begin, ends()[index] - begin};
        }

    private:
        const std::uint32_t* ends() const { return reinterpret_cast<const std::uint32_t*>(block_.get()); }
        std::size_t begin_of_texts() const { return size_ * sizeof(std::uint32_t); }

        std::unique_ptr<std::byte[]> block_;
        std::size_t size_ = 0;
    };

    /// Whether this list has a whole run of `count` texts at `run`.
    bool holds_run(std::size_t run, std::size_t count) const {
        return run < runs_.size() && runs_[run]->size() == count;
    }

    /// Counts the texts and bytes of the runs, and where each run's texts end.
    void number_runs();
    std::size_t run_of(std::size_t index) const {
        return alike_ ? index / alike_
                      : static_cast<std::size_t>(std::ranges::upper_bound(ends_, index) - ends_.begin());
    }
    std::size_t begin_of(std::size_t run) const { return run == 0 ? 0 : ends_[run - 1]; }

    std::vector<std::shared_ptr<const Run>> runs_;
    /// Where each run's texts end, and the count of each run but the last where they are all alike; else 0.
    std::vector<std::size_t> ends_;
    std::size_t alike_ = 0;
    std::size_t size_ = 0;
    std::size_t byte_size_ = 0;
};

} // namespace tarvelin
