#include "base/packed_texts.h"

#include <cstring>

namespace tarvelin {

PackedTexts::Run::Run(std::span<const std::string_view> texts) : ends_(texts.size()) {
    std::size_t bytes = 0;
    for (const std::string_view text : texts)
        bytes += text.size();
    // Left as it is: every byte is copied over.
    bytes_.reset(new char[bytes]);
    std::size_t end = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::memcpy(bytes_.get() + end, texts[i].data(), texts[i].size());
        end += texts[i].size();
        ends_[i] = end;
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
