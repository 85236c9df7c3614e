// Syncs a copy of a project through a fixed series of changes on disk and prints, after each, what the store's
// readers answer: its entries and states, memory lookups exact and fuzzy with their order, and search hits with their
// ranks. Two builds that print the same for the same project keep the same store as far as any reader can tell, however
// their tables are shaped.
//
// Usage: store_answers PROJECT SCRATCH > answers.txt   (PROJECT is copied into SCRATCH, which must not exist)
//        store_answers --store STORE > answers.txt      (what the readers answer of a store as it is, once opened)

#include "base/files.h"
#include "base/text.h"
#include "core/model/entry_codec.h"
#include "core/status/fingerprint.h"
#include "core/storage/entries/state_refresh.h"
#include "core/storage/memory/translation_memory.h"
#include "core/storage/search/search.h"
#include "core/storage/sync/disk_sync.h"

#include <fmt/format.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>

namespace tarvelin {
namespace {

/// A change by the order in which the output first names it: the hashes of changes differ from run to run, as the
/// document engine numbers them by a random actor, so only which rows name the same change is compared.
std::string change_name(const std::optional<sql::Blob>& bytes) {
    static std::map<sql::Blob, std::size_t> names;
    if (!bytes)
        return "-";
    return fmt::format("c{}", names.emplace(*bytes, names.size()).first->second);
}

std::string text_or_dash(const std::optional<std::string>& text) {
    return text ? *text : "-";
}

/// The parsed form as its readers use it: the line it stands on and the value's hash.
std::string parsed(const std::optional<sql::Blob>& blob, std::string_view kind, std::string_view body) {
    if (!blob)
        return "-";
    if (kind == "term") {
        auto entry = decode_term_entry(*blob);
        return entry ? fmt::format("{}#{:x}", entry->span.line.value_or(0), hash_pattern(entry->value)) : "bad";
    }
    auto entry = decode_message_entry_beside_row(*blob, body);
    if (!entry)
        return "bad";
    return fmt::format("{}#{}#{}", entry->span.line.value_or(0),
                       entry->value ? fmt::format("{:x}", hash_pattern(*entry->value)) : "-", entry->attributes.size());
}

Result<> print_entries(sql::Database& database) {
    return database.for_each_row(
        "SELECT e.id, e.locale, e.entry_kind, e.entry_key, e.raw_body, coalesce(e.preview, e.raw_body), e.comment, "
        "e.attributes_json, e.semantic_hash, e.is_empty, e.diagnostics_json, e.last_change_hash, f.rel_path, "
        "e.ir_cache FROM entries e LEFT JOIN source_files f ON f.id = e.file_id "
        "ORDER BY e.locale, e.entry_kind, e.entry_key",
        {}, [](sql::Row& row) {
            const std::int64_t id = row.integer();
            const std::string locale = row.text(), kind = row.text(), key = row.text(), body = row.text(),
                              preview = row.text();
            const std::optional<std::string> comment = row.optional_text();
            const std::string attributes = row.text();
            const std::int64_t hash = row.integer();
            const bool empty = row.flag();
            const std::string diagnostics = row.text();
            const std::optional<sql::Blob> change = row.optional_blob();
            const std::optional<std::string> file = row.optional_text();
            const std::optional<sql::Blob> form = row.optional_blob();
            fmt::print("entry {} {} {} {} [{}] [{}] [{}] {} {:x} {} {} {} {} {}\n", id, locale, kind, key, body,
                       preview, text_or_dash(comment), attributes, hash, empty, diagnostics, change_name(change),
                       text_or_dash(file), parsed(form, kind, body));
        });
}

Result<> print_states(sql::Database& database) {
    return database.for_each_row(
        "SELECT s.locale, s.entry_key, s.state, s.origin, s.source_hash_at_translation, " +
            state_source_body_sql("s", "(SELECT p.source_locale FROM projects p WHERE p.id = s.project_id)") +
            ", s.target_hash, s.source_change_hash, s.target_change_hash FROM translation_state s "
            "ORDER BY s.locale, s.entry_key",
        {}, [](sql::Row& row) {
            const std::string locale = row.text(), key = row.text(), state = row.text(), origin = row.text();
            const std::optional<std::int64_t> source_hash = row.optional_integer();
            const std::optional<std::string> source_body = row.optional_text();
            const std::optional<std::int64_t> target_hash = row.optional_integer();
            const std::string source_change = change_name(row.optional_blob());
            const std::string target_change = change_name(row.optional_blob());
            fmt::print("state {} {} {} {} {} [{}] {} {} {}\n", locale, key, state, origin,
                       source_hash ? fmt::format("{:x}", *source_hash) : "-", text_or_dash(source_body),
                       target_hash ? fmt::format("{:x}", *target_hash) : "-", source_change, target_change);
        });
}

void print_suggestions(std::string_view what, const std::vector<TmSuggestion>& found) {
    for (const TmSuggestion& suggestion : found)
        fmt::print("{} [{}] [{}] {} {} {}\n", what, suggestion.source_text, suggestion.target_text,
                   suggestion.exact_match, suggestion.origin, suggestion.usage_count);
}

/// Some pieces of the source texts, words that many hold, and pieces of keys.
std::vector<std::string> queries(sql::Database& database, std::string_view source_locale) {
    std::vector<std::string> found = {"the", "con", "en ", "qui", "ele", "{$name}", "item-1", "zz", "e"};
    std::size_t at = 0;
    (void)database.for_each_row("SELECT raw_body FROM entries WHERE locale = ?1 AND entry_kind = 'message' ORDER BY id",
                                {source_locale}, [&](sql::Row& row) {
                                    const std::string body = row.text();
                                    if (at++ % 400 == 0 && body.size() > 14)
                                        found.push_back(body.substr(3, 4 + at % 9));
                                });
    return found;
}

Result<> print_memory(TranslationStore& store, const std::string& source_locale) {
    sql::Database& database = store.database();
    TRY_ASSIGN(const std::vector<std::string> targets,
               database.query("SELECT DISTINCT target_locale FROM tm_segments ORDER BY 1", {},
                              [](sql::Row& row) { return row.text(); }));
    TRY_ASSIGN(const std::vector<std::int64_t> hashes,
               database.query("SELECT DISTINCT semantic_hash FROM entries WHERE locale = ?1 ORDER BY 1",
                              {source_locale}, [](sql::Row& row) { return row.integer(); }));
    const std::vector<std::string> pieces = queries(database, source_locale);
    for (const std::string& target : targets) {
        const TmScope scope{source_locale, target, SourceFormat::Mf2};
        for (const std::int64_t hash : hashes) {
            TRY_ASSIGN(const auto found, lookup_tm_exact(store, scope, static_cast<std::uint64_t>(hash), 10));
            print_suggestions(fmt::format("exact {} {:x}", target, hash), found);
        }
        for (const std::string& piece : pieces) {
            TRY_ASSIGN(const auto found, lookup_tm_fuzzy(store, scope, piece, 8));
            print_suggestions(fmt::format("fuzzy {} [{}]", target, piece), found);
        }
    }
    return {};
}

Result<> print_search(TranslationStore& store, std::int64_t project, const std::string& source_locale) {
    for (const std::string& piece : queries(store.database(), source_locale)) {
        for (const std::optional<std::string>& locale :
             {std::optional<std::string>(), std::optional<std::string>("de")}) {
            TRY_ASSIGN(const auto hits, search_project(store, project, {piece, locale, {}, 40}));
            for (const SearchHit& hit : hits)
                fmt::print("search [{}] {} {} {} {} {} [{}] {:.9g} {}\n", piece, locale.value_or("*"),
                           search_doc_type_name(hit.doc_type), hit.locale, hit.entry_key, hit.source_ref, hit.content,
                           hit.rank, hit.line.value_or(0));
        }
    }
    return {};
}

/// Rewrites a file through `change`, and moves its time so that a sync by time sees it too.
Result<> rewrite(const Path& path, const std::function<void(std::vector<std::string>&)>& change) {
    TRY_ASSIGN(const std::string text, read_file(path));
    std::vector<std::string> lines;
    for (const std::string_view line : split_lines(text))
        lines.emplace_back(line);
    change(lines);
    return replace_file(path, join(lines, "\n") + "\n", Durability::Cached);
}

bool is_message(const std::string& line) {
    return line.find(" = ") != std::string::npos && !line.starts_with("#");
}

Result<> print_all(TranslationStore& store, std::string_view name) {
    TRY_ASSIGN(
        const auto project,
        store.database().query_one("SELECT id, source_locale FROM projects ORDER BY id LIMIT 1", {}, [](sql::Row& row) {
            const std::int64_t id = row.integer();
            return std::pair(id, row.text());
        }));
    fmt::print("step {}\n", name);
    TRY(print_entries(store.database()));
    TRY(print_states(store.database()));
    TRY(print_memory(store, project.second));
    TRY(print_search(store, project.first, project.second));
    std::fflush(stdout);
    return {};
}

Result<> run(const Path& project, const Path& scratch) {
    std::filesystem::copy(project, scratch / "project", std::filesystem::copy_options::recursive);
    const Path root = scratch / "project";
    const Path locales = root / "locales";
    TRY_ASSIGN(TranslationStore store, TranslationStore::open_at(scratch / "store" / "tarvelin.db"));
    const auto step = [&](std::string_view name) -> Result<> {
        TRY_ASSIGN(const TarvelinConfig config, TarvelinConfig::load(root / "tarvelin.toml"));
        TRY(sync_project_from_disk(store, ProjectBoundary::of_project(root, {}), config, ChangeCheck::Contents));
        return print_all(store, name);
    };
    const auto first_file = [&](std::string_view locale, std::size_t nth) -> Path {
        std::set<Path> files;
        for (const auto& item : std::filesystem::directory_iterator(locales / locale))
            files.insert(item.path());
        auto at = files.begin();
        std::advance(at, std::min(nth, files.size() - 1));
        return *at;
    };
    TRY(step("first sync"));
    // Texts: a source text now and then, and translations.
    TRY(rewrite(first_file("en", 0), [](std::vector<std::string>& lines) {
        for (std::size_t at = 0; at < lines.size(); at += 20)
            if (is_message(lines[at]))
                lines[at] += " edited";
    }));
    TRY(rewrite(first_file("de", 0), [](std::vector<std::string>& lines) {
        for (std::size_t at = 1; at < lines.size(); at += 7)
            if (is_message(lines[at]))
                lines[at] += " neu";
    }));
    TRY(step("texts"));
    // Keys gained in the source and a target, keys lost in the source, and a line moved above others.
    TRY(rewrite(first_file("en", 1), [](std::vector<std::string>& lines) {
        for (int key = 0; key < 20; ++key)
            lines.push_back(fmt::format("added-key-{} = a new text number {} con", key, key));
        lines.insert(lines.begin(), "");
    }));
    TRY(rewrite(first_file("fr", 1), [](std::vector<std::string>& lines) {
        for (int key = 0; key < 10; ++key)
            lines.push_back(fmt::format("added-key-{} = un texte nouveau {}", key, key));
    }));
    TRY(rewrite(first_file("en", 2), [](std::vector<std::string>& lines) {
        std::erase_if(lines, [at = 0](const std::string& line) mutable { return is_message(line) && at++ % 9 == 0; });
    }));
    TRY(step("keys"));
    // Files removed, of the source and of a target.
    std::filesystem::remove(first_file("de", 3));
    std::filesystem::remove(first_file("en", 4));
    TRY(step("files removed"));
    // Languages removed from the project.
    TRY(rewrite(root / "tarvelin.toml", [](std::vector<std::string>& lines) {
        for (std::string& line : lines)
            if (line.starts_with("locales = "))
                line = replace_all(replace_all(line, ", \"ja\"", ""), ", \"ko\"", "");
    }));
    TRY(step("languages removed"));
    return {};
}

} // namespace
} // namespace tarvelin

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: store_answers PROJECT SCRATCH | --store STORE\n", stderr);
        return 2;
    }
    const auto run = [&]() -> tarvelin::Result<> {
        if (std::string_view(argv[1]) != "--store")
            return tarvelin::run(argv[1], argv[2]);
        TRY_ASSIGN(tarvelin::TranslationStore store, tarvelin::TranslationStore::open_at(argv[2]));
        return tarvelin::print_all(store, "stored");
    };
    if (const tarvelin::Result<> done = run(); !done) {
        std::fputs((done.error().full_text() + "\n").c_str(), stderr);
        return 1;
    }
    return 0;
}
