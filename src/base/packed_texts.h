#pragma once

#include <concepts>
#include <cstddef>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// A list of texts kept for a long while, one after another in one buffer. Hundreds of thousands of short texts
/// kept each as a string of its own take two to three times their bytes, a block and a string's header apiece.
class PackedTexts {
public:
    PackedTexts() = default;
    /// The texts of a list of strings.
    template <class Texts>
    requires std::same_as<std::ranges::range_value_t<Texts>, std::string>
    explicit PackedTexts(const Texts& texts) {
        std::size_t bytes = 0;
        for (const std::string& text : texts)
            bytes += text.size();
        bytes_.reserve(bytes);
        ends_.reserve(std::ranges::size(texts));
        for (const std::string& text : texts) {
            bytes_ += text;
            ends_.push_back(bytes_.size());
        }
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
        bytes_.reserve(bytes);
        ends_.reserve(count);
        for (const std::vector<std::string>& texts : groups) {
            for (const std::string& text : texts) {
                bytes_ += text;
                ends_.push_back(bytes_.size());
            }
        }
    }

    std::size_t size() const { return ends_.size(); }
    /// The bytes of all the texts together.
    std::size_t byte_size() const { return bytes_.size(); }
    std::string_view operator[](std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(bytes_).substr(begin, ends_[index] - begin);
    }

private:
    std::string bytes_;
    std::vector<std::size_t> ends_;
};

} // namespace tarvelin
