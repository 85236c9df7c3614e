#pragma once

#include "base/paths.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

/// What a reader took from a file, so that a writer can tell, just before it writes over the file, that the file
/// still holds it: a draft made from what was read must not replace what another program wrote since. It asks
/// `file_since_seen`, as the editor's save does.
class ReadMark {
public:
    /// Nothing read: no file is still what it holds.
    ReadMark() = default;
    /// The bytes read; none when there was no file.
    static ReadMark of(std::optional<std::string_view> bytes);
    /// Reads the file now; a file that cannot be read is marked as missing.
    static ReadMark of_file(const Path& path);

    /// Whether the file holds exactly what was read: as missing as it was, or the same bytes.
    bool still_on_disk(const Path& path) const;
    bool taken() const { return taken_; }

    bool operator==(const ReadMark&) const = default;

private:
    bool taken_ = false;
    /// None when there was no file.
    std::optional<std::string> bytes_;
};

} // namespace tarvelin
