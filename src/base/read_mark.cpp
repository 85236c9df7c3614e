#include "base/read_mark.h"

#include "base/files.h"

namespace tarvelin {

ReadMark ReadMark::of(std::optional<std::string_view> bytes) {
    ReadMark mark;
    mark.taken_ = true;
    if (!bytes)
        return mark;
    mark.present_ = true;
    mark.size_ = bytes->size();
    mark.digest_ = Sha256().add(*bytes).finish();
    if (!mark.digest_)
        mark.bytes_ = std::string(*bytes);
    return mark;
}

ReadMark ReadMark::of_file(const Path& path) {
    const Result<std::string> bytes = read_file(path);
    return of(bytes ? std::optional<std::string_view>(*bytes) : std::nullopt);
}

bool ReadMark::still_on_disk(const Path& path) const {
    if (!taken_)
        return false;
    const ReadMark now = of_file(path);
    if (present_ != now.present_ || size_ != now.size_)
        return false;
    if (!present_)
        return true;
    if (digest_ && now.digest_)
        return *digest_ == *now.digest_;
    // Without a digest on one side, the bytes decide.
    const Result<std::string> bytes = read_file(path);
    return bytes_ && bytes && *bytes_ == *bytes;
}

} // namespace tarvelin
