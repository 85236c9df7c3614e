#include "core/importers/scan.h"

#include "base/files.h"
#include "base/json.h"
#include "base/text.h"
#include "base/utf8.h"
#include "base/xml_reader.h"
#include "core/importers/file_text.h"
#include "core/importers/loading.h"
#include "core/importers/locale_inference.h"
#include "core/importers/reader.h"
#include "core/importers/readers.h"
#include "core/importers/sniff.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

namespace tarvelin {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 10> kSkippedFolders = {
    ".git", ".svn", ".hg", "node_modules", "target", "build", ".build", "dist", "DerivedData", "__pycache__",
};

struct Walked {
    std::vector<Path> files;
    std::vector<Path> bundles;
    std::vector<SkippedImportPath> skipped;
};

Path relative_to_root(const Path& path, const Path& root) {
    if (same_path(path, root))
        return {};
    return path_below(path, root).value_or(path);
}

/// The entries of one folder in byte order of their names; an unreadable folder has none.
std::vector<fs::directory_entry> sorted_entries(const Path& folder) {
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error))
        entries.push_back(*it);
    std::ranges::sort(entries, {}, [](const fs::directory_entry& entry) { return entry.path().filename().native(); });
    return entries;
}

/// Depth first, each folder's entries in byte order, a folder's contents right after it. Links below the root are never
/// followed; an entry that cannot be examined is passed over and the walk goes on. The root itself may be a link: the
/// user chose it.
Walked walk(const Path& root) {
    Walked walked;
    std::error_code error;
    const auto root_status = fs::status(root, error);
    if (error)
        return walked;
    if (fs::is_regular_file(root_status)) {
        walked.files.push_back(root);
        return walked;
    }
    if (!fs::is_directory(root_status))
        return walked;
    struct Level {
        std::vector<fs::directory_entry> entries;
        std::size_t next = 0;
    };
    std::vector<Level> stack{{sorted_entries(root)}};
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.entries.size()) {
            stack.pop_back();
            continue;
        }
        const fs::directory_entry entry = level.entries[level.next++];
        const auto skip = [&](ScanSkip reason, std::string detail = {}) {
            walked.skipped.push_back({relative_to_root(entry.path(), root), reason, std::move(detail)});
        };
        const auto status = entry.symlink_status(error);
        if (error) {
            skip(ScanSkip::Unreadable, error.message());
            continue;
        }
        const std::string name = entry.path().filename().string();
        if (fs::is_symlink(status)) {
            skip(ScanSkip::Link);
        } else if (fs::is_directory(status)) {
            if (std::ranges::find(kSkippedFolders, name) != kSkippedFolders.end()) {
                skip(ScanSkip::ToolingFolder);
                continue;
            }
            if (name.ends_with(".xcloc")) {
                walked.bundles.push_back(entry.path());
                continue;
            }
            stack.push_back({sorted_entries(entry.path())});
        } else if (fs::is_regular_file(status)) {
            walked.files.push_back(entry.path());
        } else {
            skip(ScanSkip::NotLocalization);
        }
    }
    return walked;
}

void add_unique(std::vector<std::string>& list, std::string value) {
    if (std::ranges::find(list, value) == list.end())
        list.push_back(std::move(value));
}

DiscoveredImportFile bundle_entry(const Path& bundle, const Path& root) {
    DiscoveredImportFile file{.path = bundle,
                              .relative_path = relative_to_root(bundle, root),
                              .stem = infer_logical_stem(bundle),
                              .format = TargetFormat::AppleXcloc};
    const auto text = read_text_file(bundle / "contents.json");
    const auto json = text ? parse_json(strip_byte_order_mark(*text)) : Result<Json>(fail(text.error()));
    if (!json)
        return file;
    if (auto region = json_string(*json, "developmentRegion"))
        if (auto canonical = canonicalize_locale(*region)) {
            file.locales.push_back(*canonical);
            file.declared_source_locale = std::move(canonical);
        }
    if (auto target = json_string(*json, "targetLocale"))
        if (auto canonical = canonicalize_locale(*target))
            add_unique(file.locales, std::move(*canonical));
    return file;
}

/// The record that names the extension, after lower-casing.
const FormatRecord* record_naming(std::string_view extension) {
    static const std::vector<std::pair<std::string_view, const FormatRecord*>> kNamed = [] {
        std::vector<std::pair<std::string_view, const FormatRecord*>> named;
        for (const FormatRecord& record : kFormatRecords)
            for (const std::string_view each : split(record.scan.extensions, ' '))
                named.emplace_back(each, &record);
        return named;
    }();
    const auto found = std::ranges::find(kNamed, extension, &std::pair<std::string_view, const FormatRecord*>::first);
    return found == kNamed.end() ? nullptr : found->second;
}

/// What a parser says of a text that a sniffer did not take, where its format has one parser.
std::string why_not_recognised(std::string_view extension, std::string_view text) {
    const auto error_of = [](const auto& parsed) { return parsed ? std::string() : parsed.error().text(); };
    for (const std::string_view json : {"json", "arb", "resjson", "xcstrings"})
        if (extension == json)
            return error_of(parse_json(text));
    for (const std::string_view xml : {"xml", "xlf", "xliff", "ts", "wxl", "xaml", "resx", "resw", "stringsdict"})
        if (extension == xml)
            return error_of(parse_xml(text));
    return {};
}

using Examined = tl::expected<DiscoveredImportFile, SkippedImportPath>;

/// With `guessed` set when the file's text alone did not tell its format.
Examined examine_file(const Path& path, const Path& root, bool& guessed) {
    const auto skip = [&](ScanSkip reason, std::string detail = {}) {
        return tl::unexpected(SkippedImportPath{relative_to_root(path, root), reason, std::move(detail)});
    };
    const std::string name = path.filename().string();
    if (equals_ignoring_ascii_case(name, "tarvelin.toml"))
        return skip(ScanSkip::Configuration);
    const std::string raw_extension = path.extension().string();
    if (raw_extension.size() <= 1 || !is_valid_utf8(raw_extension))
        return skip(ScanSkip::NotLocalization);
    const std::string extension = ascii_lower(std::string_view(raw_extension).substr(1));
    // Only files of a known kind are read: a folder of images or binaries costs nothing. A plain `.json` file may be of
    // any format with a JSON rule.
    const FormatRecord* record = record_naming(extension);
    if (!record && extension != "json")
        return skip(ScanSkip::NotLocalization);
    const auto contents = read_import_text(path);
    if (!contents)
        return skip(ScanSkip::Unreadable, contents.error().text());
    const std::string_view text = strip_byte_order_mark(*contents);
    DiscoveredImportFile file{.path = path, .relative_path = relative_to_root(path, root)};
    const auto path_locale = infer_locale_from_path(path, file.relative_path);
    const std::string parent = path.parent_path().filename().string();
    file.is_default_language =
        extension == "pot" || equals_ignoring_ascii_case(parent, "Base.lproj") || parent == "values";
    auto sniffed = !record              ? sniff_json(text)
                   : record->scan.sniff ? record->scan.sniff(text, path)
                                        : std::optional(SniffResult{.format = record->info.format});
    if (!sniffed)
        return skip(ScanSkip::NotRecognised, why_not_recognised(extension, text));
    file.format = sniffed->format;
    guessed = sniffed->guessed;
    if ((file.format == TargetFormat::AndroidXml || file.format == TargetFormat::ComposeResources) &&
        parent.starts_with("values-") && !is_android_locale_qualifier(std::string_view(parent).substr(7)))
        return skip(ScanSkip::ConfigurationOverride);
    for (const std::string& locale : sniffed->locales)
        if (auto canonical = canonicalize_locale(locale))
            add_unique(file.locales, std::move(*canonical));
    if (file.locales.empty() && path_locale)
        file.locales.push_back(*path_locale);
    if (sniffed->declared_source_locale)
        file.declared_source_locale = canonicalize_locale(*sniffed->declared_source_locale);
    file.stem = import_stem(path, file.format);
    return file;
}

/// A folder is one catalogue in several languages: a file whose format was only guessed (an English file of plain
/// texts, which any JSON dialect may hold) takes the one format that the other files of its stem and extension show.
void settle_guessed_formats(std::vector<DiscoveredImportFile>& files, const std::vector<bool>& guessed) {
    std::map<std::pair<std::string, Path::string_type>, std::optional<TargetFormat>> shown;
    // By the logical stem, which an i18next namespace's own name only spells otherwise.
    const auto group = [](const DiscoveredImportFile& file) {
        return std::pair(infer_logical_stem(file.path), file.path.extension().native());
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (guessed[i])
            continue;
        const auto [slot, first] = shown.try_emplace(group(files[i]), files[i].format);
        if (!first && slot->second != files[i].format)
            slot->second.reset();
    }
    for (std::size_t i = 0; i < files.size(); ++i)
        if (guessed[i])
            if (const auto found = shown.find(group(files[i])); found != shown.end() && found->second) {
                files[i].format = *found->second;
                files[i].stem = import_stem(files[i].path, files[i].format);
            }
}

std::optional<std::string> suggest_source_locale(const ScanResult& result) {
    // Files that name no locale (a template, Android's "values") are read in the source locale: one that other files
    // hold would set their texts against each other, and one side would be dropped. Then "en" if it is free, else the
    // user chooses.
    const auto takes_source_locale = [](const DiscoveredImportFile& file) {
        if (!selection_locale(ImportSelection::from(file), {}).fallback)
            return false;
        // Unless the file names its own locale (a PO header); a template never does.
        return file.locales.empty() || import_reader(file.format).locale == ReaderLocale::Fallback;
    };
    if (std::ranges::any_of(result.files, takes_source_locale)) {
        if (std::ranges::find(result.locales, "en") == result.locales.end())
            return "en";
        return std::nullopt;
    }
    // Translations that carry their source texts (a `.po` file's `msgid`s, a Qt file's `<source>`) and nothing that
    // declares the source language: those texts are a language of their own, most often English.
    const auto carries_source_texts = [](const DiscoveredImportFile& file) {
        return file.format == TargetFormat::GettextPo || file.format == TargetFormat::QtTsContext ||
               file.format == TargetFormat::QtTsId;
    };
    if (std::ranges::all_of(result.files, carries_source_texts))
        return "en";
    for (const DiscoveredImportFile& file : result.files)
        if (file.declared_source_locale)
            return file.declared_source_locale;
    for (const std::string_view english : {"en", "en-us", "en-gb"})
        for (const std::string& locale : result.locales)
            if (equals_ignoring_ascii_case(locale, english))
                return locale;
    if (!result.locales.empty())
        return result.locales.front();
    return std::nullopt;
}

} // namespace

Result<ScanResult> scan_directory_for_imports(const Path& root) {
    std::error_code error;
    const auto status = fs::status(root, error);
    if (error || !fs::exists(status))
        return fail(
            TarvelinError::invalid_config(fmt::format("import directory does not exist: {}", display_path(root))));
    const Walked walked = walk(root);
    std::set<Path::string_type> strings_stems;
    for (const Path& file : walked.files)
        if (equals_ignoring_ascii_case(file.extension().string(), ".strings"))
            strings_stems.insert(Path(file).replace_extension().native());
    ScanResult result{.root = root, .skipped = walked.skipped};
    for (const Path& bundle : walked.bundles)
        result.files.push_back(bundle_entry(bundle, root));
    std::vector<bool> guessed(result.files.size(), false);
    for (const Path& path : walked.files) {
        // Read with the strings file of its name, which is listed.
        if (equals_ignoring_ascii_case(path.extension().string(), ".stringsdict") &&
            strings_stems.contains(Path(path).replace_extension().native()))
            continue;
        bool format_guessed = false;
        Examined examined = examine_file(path, root, format_guessed);
        if (examined) {
            result.files.push_back(std::move(*examined));
            guessed.push_back(format_guessed);
        } else {
            result.skipped.push_back(std::move(examined.error()));
        }
    }
    settle_guessed_formats(result.files, guessed);
    std::ranges::sort(result.skipped, {}, [](const SkippedImportPath& skipped) { return skipped.relative_path; });
    for (const DiscoveredImportFile& file : result.files)
        for (const std::string& locale : file.locales)
            add_unique(result.locales, locale);
    result.suggested_source_locale = suggest_source_locale(result);
    if (!result.files.empty() && std::ranges::all_of(result.files, [](const DiscoveredImportFile& file) {
            return file.format == TargetFormat::Fluent;
        }))
        result.suggested_source_format = SourceFormat::Fluent;
    return result;
}

} // namespace tarvelin
