#include "base/read_mark.h"

#include "base/files.h"
#include "base/seen_file.h"

namespace tarvelin {

ReadMark ReadMark::of(std::optional<std::string_view> bytes) {
    ReadMark mark;
    mark.taken_ = true;
    if (bytes)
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
    // Without a look at the file when it was read, the bytes decide; who is writing them does not matter here.
    const Result<FileSince> since = file_since_seen(path, bytes_.value_or(""), std::nullopt, Settling{.held_ms = 0});
    if (!since)
        return false;
    return bytes_ ? since->kind == FileSince::Kind::Same : since->kind == FileSince::Kind::Gone;
}

} // namespace tarvelin
