#pragma once

#include "base/parallel.h"

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <memory>
#include <ranges>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelin {

/// Room for at least `bytes` of texts, and how much it has: the room of a list let go lately where it fits.
std::pair<char*, std::size_t> take_text_room(std::size_t bytes);
/// Lets go of room that `take_text_room` gave, keeping the room of a few large lists for the next ones.
void give_back_text_room(char* room, std::size_t capacity);

struct TextRoomGiveBack {
    std::size_t capacity;
    void operator()(char* room) const { give_back_text_room(room, capacity); }
};

/// A list of texts kept for a long while, one after another in one buffer. Hundreds of thousands of short texts
/// kept each as a string of its own take two to three times their bytes, a block and a string's header apiece.
class PackedTexts {
public:
    PackedTexts() = default;
    /// The texts of a list of strings. Those of a long list that can be indexed are copied in runs side by side: the
    /// texts of a locale of 40,000 entries took 9 to 12 ms on one thread.
    template <class Texts>
    requires std::same_as<std::ranges::range_value_t<Texts>, std::string>
    explicit PackedTexts(const Texts& texts) {
        const std::size_t count = std::ranges::size(texts);
        if constexpr (std::ranges::random_access_range<const Texts>) {
            if (count >= 2 * kRun) {
                pack_in_runs(texts, count);
                return;
            }
        }
        std::size_t bytes = 0;
        for (const std::string& text : texts)
            bytes += text.size();
        allocate(bytes);
        ends_.reserve(count);
        for (const std::string& text : texts)
            append(text);
    }

    /// The texts of each group of a list of lists of strings, the groups in turn.
    template <class Groups>
    requires std::same_as<std::ranges::range_value_t<Groups>, std::vector<std::string>>
    explicit PackedTexts(const Groups& groups) {
        std::size_t bytes = 0;
        std::size_t count = 0;
        for (const std::vector<std::string>& texts : groups) {
            count += texts.size();
            for (const std::string& text : texts)
                bytes += text.size();
        }
        allocate(bytes);
        ends_.reserve(count);
        for (const std::vector<std::string>& texts : groups) {
            for (const std::string& text : texts)
                append(text);
        }
    }

    std::size_t size() const { return ends_.size(); }
    /// The bytes of all the texts together.
    std::size_t byte_size() const { return byte_size_; }
    std::string_view operator[](std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
        return {bytes_.get() + begin, ends_[index] - begin};
    }

private:
    static constexpr std::size_t kRun = 4096;

    /// Room for `bytes`, left as it is: every byte is copied over.
    void allocate(std::size_t bytes) {
        const auto [room, capacity] = take_text_room(bytes);
        bytes_ = std::unique_ptr<char[], TextRoomGiveBack>(room, TextRoomGiveBack{capacity});
    }

    /// Puts `text` after the texts so far, in the room allocated for it.
    void append(const std::string& text) {
        std::memcpy(bytes_.get() + byte_size_, text.data(), text.size());
        byte_size_ += text.size();
        ends_.push_back(byte_size_);
    }

    template <class Texts>
    void pack_in_runs(const Texts& texts, std::size_t count) {
        const std::size_t runs = (count + kRun - 1) / kRun;
        ends_.resize(count);
        std::vector<std::size_t> run_ends(runs);
        parallel_for(runs, [&](std::size_t run) {
            std::size_t bytes = 0;
            for (std::size_t i = run * kRun; i < std::min(count, (run + 1) * kRun); ++i)
                bytes += texts[i].size();
            run_ends[run] = bytes;
        });
        for (std::size_t run = 1; run < runs; ++run)
            run_ends[run] += run_ends[run - 1];
        byte_size_ = run_ends.back();
        allocate(byte_size_);
        parallel_for(runs, [&](std::size_t run) {
            std::size_t end = run == 0 ? 0 : run_ends[run - 1];
            for (std::size_t i = run * kRun; i < std::min(count, (run + 1) * kRun); ++i) {
                const std::string& text = texts[i];
                std::memcpy(bytes_.get() + end, text.data(), text.size());
                end += text.size();
                ends_[i] = end;
            }
        });
    }

    std::unique_ptr<char[], TextRoomGiveBack> bytes_;
    std::size_t byte_size_ = 0;
    std::vector<std::size_t> ends_;
};

} // namespace tarvelin
