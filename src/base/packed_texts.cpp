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

} // namespace tarvelin
