#pragma once

#include "core/storage/sql/database.h"
#include "core/storage/sync/source_parse.h"
#include "lattiq/ids.h"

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
    /// What the store held once it had stored the file alone in its locale with this parse: the stamp of its rows and
    /// the heads of the locale's document. Whoever finds them so again knows that they hold this parse.
    struct Stored {
        std::optional<sql::Database::Stamp> rows;
        std::vector<lattiq::ChangeHash> heads;
    };
    Stored stored;
};

/// A parse made again.
struct ParsedAgain {
    ParsedDiskBundle bundle;
    /// For a splice, the indexes of the records that differ from the parse before, and what the store held of that.
    std::optional<std::vector<std::size_t>> changed;
    KeptParse::Stored stored;
};

/// What `parse_disk_file` gives for `text`, the file's next text, made from `before` where `text` differs from it only
/// within entries that keep their keys, in the same number of lines. None where it cannot be told so, as where either
/// text has a syntax error near the change; `before` is then as it was, else its bundle is used up and `differ`, if
/// given, holds the indexes of the records that differ from those before.
std::optional<ParsedDiskBundle> parse_by_splice(KeptParse& before, std::string_view text,
                                                std::vector<std::size_t>* differ = nullptr);

/// `parse_disk_file`, by a splice where the last parse that `keep_parse` kept of the same file allows one.
ParsedAgain parse_disk_file_again(SourceFormat format, std::string_view locale, std::string_view path,
                                  std::string_view text);

/// Keeps a file's parse for its next one, for the last few files of the process: the ones being edited.
void keep_parse(KeptParse parse);
/// Whether a parse of the file is kept; it becomes the last to go.
bool parse_kept(SourceFormat format, std::string_view locale, std::string_view path);

} // namespace tarvelin
