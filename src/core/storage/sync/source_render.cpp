/*
 * Turns the stored rows of a locale's files back into source text and writes it to disk.
 * materialize_locale drives it: it asks permission for the paths, has render_locale check and
 * render each file, writes those whose text differs, then has store_written record the result in
 * the database. render_source_file walks the old text by entry extents and replaces an entry's
 * lines only when its row says something else, so untouched parts keep their formatting. The steps
 * before the first write change nothing on disk, which is what lets an early failure return
 * without any restore.
 */
#include "core/storage/sync/source_render.h"

#include "base/files.h"
#include "base/text.h"
#include "core/parser/entry_extent.h"
#include "core/parser/source_parser.h"
#include "core/storage/entries/entry_columns.h"
#include "core/storage/entries/entry_rows.h"

#include <fmt/format.h>

#include <bit>

namespace tarvelin {
namespace {

// The part of an entry that shows in the file. Its equality decides whether the user's own lines
// are kept, so a field added here that entries_in_text does not fill the same way as file_rows
// would make unchanged entries be written anew.
struct RenderedEntry {
    std::string raw_body;
    OrderedMap<std::string, std::string> attributes;
    std::optional<std::string> comment;

    bool operator==(const RenderedEntry&) const = default;
};

using RenderedEntries = OrderedMap<std::string, RenderedEntry>;

/// The pieces between line feeds, a carriage return before one dropped, and none after a final one.
std::vector<std::string_view> lines_of(std::string_view text) {
    return text.empty() ? std::vector<std::string_view>{} : split_lines(text);
}

// Counts line feeds in the body alone; a long attribute or comment does not make an entry
// multi-line.
bool is_multi_line(const RenderedEntry& entry) {
    return contains(entry.raw_body, '\n');
}

// Gives text that ends with a line feed in each branch, which copy_lines and the spacing checks in
// append build on. A body of the two lines Hello and World under the key greeting becomes
// "greeting =" followed by both lines, indented by four spaces.
std::string render_entry(std::string_view key, const RenderedEntry& entry, bool fluent) {
    std::string out;
    // A blank comment is dropped, while a blank line inside a comment with text keeps its marker,
    // so the comment remains one block.
    if (entry.comment && !is_blank(*entry.comment)) {
        for (const std::string_view line : lines_of(*entry.comment))
            out += is_blank(line) ? std::string("#\n") : fmt::format("# {}\n", trim(line));
    }
    // An empty body needs its own form. The doubled braces are literal here, since this string is
    // joined and never passes through fmt: key a gives "a = {{}}" outside Fluent.
    if (entry.raw_body.empty()) {
        out += std::string(key) + (fluent ? " =\n" : " = {{}}\n");
    } else if (!is_multi_line(entry)) {
        out += fmt::format("{} = {}\n", key, entry.raw_body);
    } else {
        // The value starts on its own line, so all its lines get the same added indentation and
        // any deeper indentation within the body survives.
        out += fmt::format("{} =\n", key);
        for (const std::string_view line : lines_of(entry.raw_body))
            out += fmt::format("    {}\n", line);
    }
    // Attributes have a written form in Fluent only; for another format they add nothing to the
    // text.
    if (fluent) {
        for (const auto& [name, body] : entry.attributes) {
            if (!contains(body, '\n')) {
                out += fmt::format("    .{} = {}\n", name, body);
                continue;
            }
            out += fmt::format("    .{} =\n", name);
            for (const std::string_view line : lines_of(body))
                out += fmt::format("        {}\n", line);
        }
    }
    return out;
}

bool stands_apart(const RenderedEntry& entry, bool fluent) {
    return is_multi_line(entry) || (fluent && !entry.attributes.empty()) ||
           (entry.comment && !is_blank(*entry.comment));
}

// Rows come in id order, and the ordered map keeps it; render_source_file relies on this when it
// places entries that the file's stored order does not name.
Result<OrderedMap<std::string, RenderedEntry>> file_rows(sql::Database& database, const ProjectRecord& project,
                                                         const StoredSourceFile& file) {
    OrderedMap<std::string, RenderedEntry> rows;
    TRY(database.for_each_row("SELECT entry_key, raw_body, attributes_json, comment FROM entries "
                              "WHERE project_id = ?1 AND locale = ?2 AND file_id = ?3 ORDER BY id",
                              {project.id, file.locale, file.id}, [&](sql::Row& row) {
                                  using enum EntryColumn;
                                  std::string key = at(row, Key).text();
                                  RenderedEntry entry;
                                  entry.raw_body = at(row, RawBody).text();
                                  entry.attributes = attributes_from_json(at(row, Attributes).text_view());
                                  entry.comment = at(row, Comment).optional_text();
                                  rows.insert_or_assign(std::move(key), std::move(entry));
                              }));
    return rows;
}

/// The entries the file's text holds, as the rows would hold them.
StringMap<RenderedEntry> entries_in_text(std::string_view text, const ProjectRecord& project,
                                         const StoredSourceFile& file) {
    // Two readings of one text are joined: the parser supplies the comments, scan_raw_entries the
    // bodies and attributes as written. An entry the scan finds but the parser does not has no
    // comment.
    const ParsedSourceFile parsed =
        source_parser_for(project.source_format).parse_file(text, file.rel_path, file.locale);
    StringMap<RenderedEntry> entries;
    for (const auto& [key, slice] : scan_raw_entries(text, project.source_format)) {
        RenderedEntry entry{slice.body, slice.attributes, std::nullopt};
        // The parser holds terms without their leading dash, so "-brand" is looked up as "brand".
        // The min keeps substr from throwing on an empty key.
        if (auto message = parsed.messages.find(key); message != parsed.messages.end())
            entry.comment = message->second.comment;
        else if (auto term = parsed.terms.find(key.substr(std::min<std::size_t>(1, key.size())));
                 key.starts_with('-') && term != parsed.terms.end())
            entry.comment = term->second.comment;
        entries.emplace(key, std::move(entry));
    }
    return entries;
}

} // namespace

Result<std::string> render_source_file(sql::Database& database, const ProjectRecord& project,
                                       const StoredSourceFile& file, std::string_view current,
                                       const std::set<std::string>& removed) {
    const bool fluent = project.source_format == SourceFormat::Fluent;
    TRY_ASSIGN(const RenderedEntries rows, file_rows(database, project, file));
    std::string out;
    // Stays empty while the old text is walked, because copied text brings its own spacing; it is
    // set just before the new entries are appended.
    std::optional<RenderedEntry> previous;
    const auto append = [&](std::string_view key, const RenderedEntry& entry) {
        // One blank line separates two entries when either stands apart, and none is added where
        // the output already ends with one. Two plain one-line entries follow each other directly.
        if (previous && (stands_apart(*previous, fluent) || stands_apart(entry, fluent)) && !out.ends_with("\n\n"))
            out += '\n';
        out += render_entry(key, entry, fluent);
        previous = entry;
    };

    // Entries the text has keep their place; what is not an entry of the rows stays as written.
    const std::vector<std::string_view> lines = lines_of(current);
    const StringMap<RenderedEntry> written = entries_in_text(current, project, file);
    const std::vector<EntryExtent> extents = find_entry_extents(lines, project.source_format);
    // For a key defined more than once, the row belongs to the last definition, as in
    // scan_raw_entries. With extents a, b, a the value for a is 2, so extent 0 is copied as it
    // stands.
    StringMap<std::size_t> last_extent;
    for (std::size_t i = 0; i < extents.size(); ++i)
        last_extent[std::string(extents[i].key)] = i;
    std::set<std::string> placed;
    std::size_t line = 0;
    // Advances the shared cursor, so a line is copied at most once. Moving the cursor without
    // calling this drops lines, which is how removal and replacement work below.
    const auto copy_lines = [&](std::size_t end) {
        for (; line < end; ++line) {
            out.append(lines[line]);
            out += '\n';
        }
    };
    for (std::size_t i = 0; i < extents.size(); ++i) {
        const EntryExtent& extent = extents[i];
        const std::string key(extent.key);
        // Brings over what lies between the previous extent and this one, such as blank lines and
        // text that is no entry.
        copy_lines(extent.lines.begin);
        const auto row = rows.find(key);
        // A key leaves the text only if it is in removed and has no row; all its definitions then
        // go. A key that still has a row is kept even when removed names it.
        if (removed.contains(key) && row == rows.end()) {
            line = extent.lines.end;
            continue;
        }
        if (row == rows.end() || last_extent[key] != i) {
            copy_lines(extent.lines.end);
            continue;
        }
        // Marks the key as present, so that it is not appended again as a new entry.
        placed.insert(key);
        const auto before = written.find(key);
        // Equal content means the lines are copied, not rendered, and the user's spacing and
        // indentation stay.
        if (before != written.end() && before->second == row->second) {
            copy_lines(extent.lines.end);
        } else {
            out += render_entry(key, row->second, fluent);
            line = extent.lines.end;
        }
    }
    copy_lines(lines.size());

    // Resource comments are rendered for an empty or missing file only; existing text already
    // carries its own, copied above.
    if (current.empty()) {
        for (const std::string& comment : file.resource_comments) {
            for (const std::string_view text : lines_of(comment))
                out += is_blank(text) ? std::string("###\n") : fmt::format("### {}\n", text);
            out += '\n';
        }
    }
    // New entries follow, in the file's order, then in the order they were stored.
    std::vector<std::string> order;
    // Inserting into placed here also guards against a key that the stored order lists twice.
    for (const std::string& key : file.entry_order) {
        if (rows.contains(key) && !placed.contains(key)) {
            order.push_back(key);
            placed.insert(key);
        }
    }
    for (const auto& [key, entry] : rows) {
        if (!placed.contains(key))
            order.push_back(key);
    }
    // What the text ends with decides the space before the first new entry, as an entry of the rows would.
    if (!extents.empty() && extents.back().lines.end == lines.size()) {
        // Judges the last written entry by its extent, since it may have been copied without a
        // row. More than one value line, an attribute, or lines ahead of the value make it stand
        // apart.
        const EntryExtent& last = extents.back();
        const bool apart = last.value_lines.end - last.value_lines.begin > 1 || !last.attributes.empty() ||
                           last.lines.begin != last.value_lines.begin;
        // Only the spacing rule reads this entry: a body of one line feed counts as multi-line and
        // forces a blank line, an empty body does not. After a final "a = 1", a plain new entry b
        // follows with no gap.
        previous = RenderedEntry{apart ? "\n" : "", {}, std::nullopt};
    } else if (!out.empty() && !out.ends_with("\n\n")) {
        // The text ends with something other than an entry. The blank line keeps a closing comment
        // from running into the new entry.
        previous = RenderedEntry{"\n", {}, std::nullopt};
    }
    for (const std::string& key : order)
        append(key, rows.at(key));
    // Must come last: lines_of dropped the carriage returns, and the checks for a blank line above
    // look for two bare line feeds.
    if (current.find("\r\n") != std::string_view::npos)
        out = replace_all(out, "\n", "\r\n");
    return out;
}

namespace {

/// One stored file with its text as it stands on disk (none when there is no file) and as the rows give it.
struct RenderedFile {
    // Points into the file list that materialize_locale owns, which has to outlive the rendered
    // files.
    const StoredSourceFile* file;
    Path path;
    std::optional<std::string> current;
    std::string text;

    // An absent current differs from any text, even an empty one, so a file that does not exist
    // yet is created.
    bool changes() const { return current != text; }
};

Result<std::vector<RenderedFile>> render_locale(sql::Database& database, const ProjectBoundary& boundary,
                                                const ProjectRecord& project, const Path& source_dir,
                                                const std::vector<StoredSourceFile>& files,
                                                const std::set<std::string>& removed) {
    std::vector<RenderedFile> rendered;
    for (const StoredSourceFile& file : files) {
        // Comes before the path is tested or read, so a linked file fails without being opened.
        TRY(check_not_linked(source_dir, file));
        RenderedFile& next = rendered.emplace_back(RenderedFile{&file, stored_file_path(source_dir, file)});
        if (path_exists(next.path)) {
            TRY_ASSIGN(next.current, boundary.read(next.path, Access::Write));
        }
        const std::string_view current = next.current ? std::string_view(*next.current) : std::string_view();
        // The file is the user's: an edit made after the store last read it must not be overwritten.
        const bool known =
            file.disk_hash ? std::bit_cast<std::uint64_t>(*file.disk_hash) == content_hash(current) : current.empty();
        if (!known)
            return fail(TarvelinError::storage(fmt::format(
                "{} changed on disk since it was read; sync the project and try again", display_path(next.path))));
        TRY_ASSIGN(next.text, render_source_file(database, project, file, current, removed));
    }
    return rendered;
}

Result<> write_rendered(const ProjectBoundary& boundary, const RenderedFile& rendered) {
    return boundary.replace(rendered.path, rendered.text, Durability::Synced);
}

/// Puts back what the files held before they were written. Best effort: the failure that led here is reported.
void restore(const ProjectBoundary& boundary, const std::vector<const RenderedFile*>& written) {
    // A file that was absent before is removed again; the others get their earlier text back.
    for (const RenderedFile* rendered : written) {
        if (rendered->current)
            std::ignore = boundary.replace(rendered->path, *rendered->current, Durability::Synced);
        else
            std::ignore = boundary.remove(rendered->path);
    }
}

Result<> store_written(sql::Database& database, const ProjectRecord& project, const RenderedFile& rendered) {
    const StoredSourceFile& file = *rendered.file;
    // The cached forms name the lines the entries now stand on. A form may stand for its row's text, so it goes only
    // to the row of that text: a row of another is written again from its file by the next sync.
    const ParsedDiskBundle bundle =
        parse_disk_file(project.source_format, file.locale, display_path(rendered.path), rendered.text);
    // Parses the text just rendered, so line numbers match the file as it now stands. An update
    // that matches no row is not an error.
    for (const ParsedEntryRecord& record : bundle.entries)
        TRY(database.execute("UPDATE entries SET ir_cache = ?5 WHERE project_id = ?1 AND locale = ?2 "
                             "AND entry_key = ?3 AND entry_kind = ?4 AND file_id = ?6 AND raw_body = ?7",
                             {project.id, file.locale, record.key, entry_kind_name(record.kind), record.ir_cache,
                              file.id, record.raw_body}));
    TRY(write_entry_order(database, file.id, bundle.entry_order));
    // Records the hash of the new text, which the check in render_locale compares on the next
    // write.
    return database.execute("UPDATE source_files SET disk_hash = ?2, disk_mtime_ms = ?3, updated_at = ?4 WHERE id = ?1",
                            {file.id, std::bit_cast<std::int64_t>(content_hash(rendered.text)),
                             file_mtime_ms(rendered.path), now_epoch_ms()});
}

} // namespace

Result<std::vector<Path>> materialize_locale(sql::Database& database, const ProjectBoundary& boundary,
                                             const ProjectRecord& project, const Path& source_dir,
                                             std::string_view locale, const std::set<std::string>& removed,
                                             const WriteCheck& may_write) {
    TRY_ASSIGN(const std::vector<StoredSourceFile> files,
               load_all_source_files(database, project.id, std::string(locale)));
    // Asked before any file is even read: a link out may lead to something that reading alone disturbs.
    for (const StoredSourceFile& file : files) {
        const Path path = stored_file_path(source_dir, file);
        // An empty callback means that no one is asked.
        if (may_write)
            TRY(may_write(path));
        if (const Landing landing = boundary.land(path, Access::Write); !landing.allowed())
            return fail(TarvelinError::io(path, fmt::format("refused: it {}", landing.reason())));
    }
    // Every file is checked and rendered before the first is written, and a failure after that puts back what was
    // written: the caller's transaction undoes the store, and the files must stay as the store then has them.
    TRY_ASSIGN(const std::vector<RenderedFile> rendered,
               render_locale(database, boundary, project, source_dir, files, removed));
    std::vector<const RenderedFile*> written;
    // A lambda, so that an early return from TRY reaches the restore below instead of leaving the
    // function.
    const auto write_all = [&]() -> Result<> {
        for (const RenderedFile& file : rendered) {
            if (!file.changes())
                continue;
            TRY(write_rendered(boundary, file));
            // Added after the write succeeded, so restore touches only files that were replaced or
            // created.
            written.push_back(&file);
        }
        // Covers unchanged files too, whose cached forms and hash are refreshed. It runs after all
        // the writes because it reads the modification times from disk.
        for (const RenderedFile& file : rendered)
            TRY(store_written(database, project, file));
        return {};
    };
    // Database failures in store_written also land here, when all the changed files are already
    // written.
    if (Result<> done = write_all(); !done) {
        restore(boundary, written);
        return fail(done.error());
    }
    std::vector<Path> paths;
    for (const RenderedFile* file : written)
        paths.push_back(file->path);
    return paths;
}

} // namespace tarvelin
