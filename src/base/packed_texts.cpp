#include "base/packed_texts.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace tarvelin {

PackedTexts::Run::Run(std::span<const std::string_view> texts) : size_(texts.size()) {
    std::size_t bytes = 0;
    for (const std::string_view text : texts)
        bytes += text.size();
    // A run is a thousand printed entries: four gigabytes of them would have run out of memory long before.
    if (bytes > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("a run of packed texts longer than 4 GiB");
    // Left as it is: every byte is written.
    block_.reset(new std::byte[begin_of_texts() + bytes]);
    auto* const ends = reinterpret_cast<std::uint32_t*>(block_.get());
    char* const out = reinterpret_cast<char*>(block_.get()) + begin_of_texts();
    std::size_t end = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!texts[i].empty())
            std::memcpy(out + end, texts[i].data(), texts[i].size());
        end += texts[i].size();
        ends[i] = static_cast<std::uint32_t>(end);
    }
}

void PackedTexts::number_runs() {
    ends_.reserve(runs_.size());
    alike_ = runs_.empty() ? 0 : runs_.front()->size();
    for (std::size_t run = 0; run < runs_.size(); ++run) {
        size_ += runs_[run]->size();
        byte_size_ += runs_[run]->bytes();
        ends_.push_back(size_);
        // The last run may hold fewer, never more.
        if (run + 1 < runs_.size() ? runs_[run]->size() != alike_ : runs_[run]->size() > alike_)
            alike_ = 0;
    }
}

} // namespace tarvelin
