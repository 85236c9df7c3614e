#pragma once

#include "core/storage/source_parse.h"

#include <optional>
#include <string>
#include <string_view>

// A file edited in one place is parsed again only around that place: the entries that the changed bytes touch are
// parsed by themselves, and the rest of the parse the file had before is kept. A sync after a one-key edit of a file
// of 40,000 messages otherwise parses all of them.

namespace tarvelin {

/// A file's text and what `parse_disk_file` made of it.
struct KeptParse {
    SourceFormat format = SourceFormat::Mf2;
    std::string locale;
    std::string path;
    std::string text;
    ParsedDiskBundle bundle;
};

/// What `parse_disk_file` gives for `text`, the file's next text, made from `before` where `text` differs from it only
/// within entries that keep their keys, in the same number of lines. None where it cannot be told so, as where either
/// text has a syntax error near the change; `before` is then as it was, else its bundle is used up.
std::optional<ParsedDiskBundle> parse_by_splice(KeptParse& before, std::string_view text);

/// `parse_disk_file`, by a splice where the last parse that `keep_parse` kept of the same file allows one.
ParsedDiskBundle parse_disk_file_again(SourceFormat format, std::string_view locale, std::string_view path,
                                       std::string_view text);

/// Keeps a file's parse for its next one, for the last few files of the process: the ones being edited.
void keep_parse(KeptParse parse);

} // namespace tarvelin
