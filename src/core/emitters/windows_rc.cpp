/*
 * Produces a Win32 string table: one resource.h that defines a numbered identifier per key, and
 * one .rc script per locale that includes it. Identifiers and numbers are settled once for the
 * whole catalog, before any locale is written, so the scripts all refer to the same definitions.
 * Each script opens with a LANGUAGE statement worked out from its locale, followed by the escaped
 * strings.
 */
#include "base/text.h"
#include "base/utf8.h"
#include "core/emitters/comments.h"
#include "core/emitters/flat.h"
#include "core/emitters/names.h"
#include "core/emitters/writers.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace tarvelin {
namespace {

constexpr std::size_t kMaxStringLength = 4097;
constexpr std::uint32_t kFirstStringId = 101;

/// `IDS_` and the key in capitals, each run of other characters one "_".
std::string to_rc_identifier(std::string_view key) {
    // The prefix already ends in "_", so leading punctuation adds nothing: "menu.file-open" gives
    // IDS_MENU_FILE_OPEN, and ".ok" gives IDS_OK.
    std::string ident = "IDS_";
    for (const char c : key) {
        if (is_ascii_alnum(c))
            ident += ascii_upper(c);
        else if (!is_utf8_continuation(c) && !ident.ends_with('_'))
            ident += '_';
    }
    // Stopping at four characters protects the prefix. A key with no ASCII letter or digit is left
    // with the bare prefix and becomes IDS_UNNAMED.
    while (ident.size() > 4 && ident.ends_with('_'))
        ident.pop_back();
    return ident == "IDS_" ? "IDS_UNNAMED" : ident;
}

constexpr NamingRules kRcNames{.noun = "Windows RC identifier",
                               .normalize = to_rc_identifier,
                               // A name an import kept is one a header may define.
                               .is_name = is_c_identifier};

/// Each key's number: the one the target keeps for it, as imported from the app's header, else the next one from
/// 101 that no kept number takes, so that a project without kept numbers is numbered as it always was.
std::vector<std::uint32_t> rc_numbers(const TargetOutput& output, const TargetConfig& target) {
    // Holds the numbers of all kept keys, including those the catalog no longer has, so a new key
    // cannot take over an old key's number.
    std::set<std::uint32_t> kept;
    for (const auto& [key, number] : target.numbers)
        kept.insert(number);
    std::vector<std::uint32_t> numbers;
    numbers.reserve(output.keys().size());
    std::uint32_t next = kFirstStringId;
    for (std::size_t i = 0; i < output.keys().size(); ++i) {
        if (const auto found = target.numbers.find(output.keys()[i].key()); found != target.numbers.end()) {
            numbers.push_back(found->second);
            continue;
        }
        // A new key at index i starts no lower than 101 + i, so kept keys before it use up a place
        // too. With keys A, B, C and A kept as 102, B starts at 102, finds it taken and gets 103;
        // C then gets 104.
        next = std::max(next, static_cast<std::uint32_t>(kFirstStringId + i));
        while (kept.contains(next))
            ++next;
        numbers.push_back(next++);
    }
    return numbers;
}

// One row per language. The sublanguage is the fallback for a locale whose region is missing or
// not listed.
struct RcLanguage {
    std::string_view language;
    std::string_view primary;
    std::string_view sublanguage;
    /// Regions, each followed by ":" and its sublanguage and a blank.
    std::string_view regions{};
};

constexpr RcLanguage kLanguages[] = {
    {"en", "LANG_ENGLISH", "SUBLANG_ENGLISH_US",
     "GB:SUBLANG_ENGLISH_UK CA:SUBLANG_ENGLISH_CAN AU:SUBLANG_ENGLISH_AUS "},
    {"es", "LANG_SPANISH", "SUBLANG_SPANISH_MODERN", "MX:SUBLANG_SPANISH_MEXICAN "},
    {"fr", "LANG_FRENCH", "SUBLANG_FRENCH", "CA:SUBLANG_FRENCH_CANADIAN CH:SUBLANG_FRENCH_SWISS "},
    {"de", "LANG_GERMAN", "SUBLANG_GERMAN", "AT:SUBLANG_GERMAN_AUSTRIAN CH:SUBLANG_GERMAN_SWISS "},
    {"it", "LANG_ITALIAN", "SUBLANG_ITALIAN"},
    {"pt", "LANG_PORTUGUESE", "SUBLANG_PORTUGUESE", "BR:SUBLANG_PORTUGUESE_BRAZILIAN "},
    {"ja", "LANG_JAPANESE", "SUBLANG_DEFAULT"},
    {"ko", "LANG_KOREAN", "SUBLANG_KOREAN"},
    {"zh", "LANG_CHINESE", "SUBLANG_CHINESE_SIMPLIFIED",
     "TW:SUBLANG_CHINESE_TRADITIONAL HK:SUBLANG_CHINESE_TRADITIONAL "},
    {"ru", "LANG_RUSSIAN", "SUBLANG_DEFAULT"},
    {"nl", "LANG_DUTCH", "SUBLANG_DUTCH"},
    {"pl", "LANG_POLISH", "SUBLANG_DEFAULT"},
    {"sv", "LANG_SWEDISH", "SUBLANG_SWEDISH"},
    {"ar", "LANG_ARABIC", "SUBLANG_DEFAULT"},
    {"he", "LANG_HEBREW", "SUBLANG_DEFAULT"},
    {"hi", "LANG_HINDI", "SUBLANG_DEFAULT"},
    {"tr", "LANG_TURKISH", "SUBLANG_DEFAULT"},
    {"uk", "LANG_UKRAINIAN", "SUBLANG_DEFAULT"},
    {"vi", "LANG_VIETNAMESE", "SUBLANG_DEFAULT"},
};

std::string language_statement(const LanguageId& locale) {
    const auto* row = std::ranges::find(kLanguages, locale.language(), &RcLanguage::language);
    if (row == std::end(kLanguages))
        return "LANGUAGE LANG_NEUTRAL, SUBLANG_DEFAULT";
    // The script says more than the region: zh-Hant is Traditional wherever it is written.
    if (locale.script() == "Hant" || locale.script() == "Hans") {
        return fmt::format("LANGUAGE {}, SUBLANG_CHINESE_{}", row->primary,
                           locale.script() == "Hant" ? "TRADITIONAL" : "SIMPLIFIED");
    }
    std::string_view sublanguage = row->sublanguage;
    // The check for two characters matters: the offset of 3 below skips a code such as "GB:", and
    // an empty region would search for a bare ":" and match the first one. A region like "419"
    // keeps the row's default.
    if (const std::string& region = locale.region(); region.size() == 2) {
        if (const std::size_t at = row->regions.find(region + ":"); at != std::string_view::npos) {
            // For en-GB, "GB:" is found at 0, and the text from 3 up to the next blank is
            // SUBLANG_ENGLISH_UK.
            sublanguage = row->regions.substr(at + 3);
            sublanguage = sublanguage.substr(0, sublanguage.find(' '));
        }
    }
    return fmt::format("LANGUAGE {}, {}", row->primary, sublanguage);
}

// A quote inside an RC string is written as two quotes, while the other characters take a
// backslash.
std::string escape_rc_string(std::string_view text) {
    static constexpr CharEscape kEscapes[] = {
        {'\\', "\\\\"}, {'\t', "\\t"}, {'\n', "\\n"}, {'\r', "\\r"}, {'"', "\"\""}};
    return escape_chars(text, kEscapes);
}

/// A comment line without the backslashes at its end, which would continue it over the next line.
std::string_view without_trailing_backslashes(std::string_view line) {
    line = trim_end(line);
    while (line.ends_with('\\'))
        line = trim_end(line.substr(0, line.size() - 1));
    return line;
}

void append_rc_comment(std::string& out, std::string_view comment) {
    for (const std::string_view line : comment_lines(comment)) {
        // A line that held nothing but blanks and backslashes is dropped.
        if (const std::string_view text = trim(without_trailing_backslashes(line)); !text.empty())
            out.append("    // ").append(text).append("\n");
    }
}

void write_string(std::string& out, const EntryContext& entry, const std::string& identifier) {
    append_rc_comment(out, entry.trimmed_comment());
    const std::string value = render_named_pattern(reduce_first_select_or_numbers(entry), entry);
    // The length is taken before escaping, so a quote counts once though it is written twice. A
    // string over the limit is reported but still written in full.
    if (const std::size_t length = char_count(value); length > kMaxStringLength) {
        entry.warn(WarningCode::LossyFunctionCall,
                   "string '{key}' ({0} chars) exceeds Win32 rc.exe STRINGTABLE limit of {1} characters", length,
                   kMaxStringLength);
    }
    out += fmt::format("    {} \"{}\"\n", identifier, escape_rc_string(value));
}

} // namespace

TargetCompileResult emit_windows_rc(const ProjectCatalog& catalog, const TargetConfig& target) {
    TargetOutput output(catalog, target, "_");
    const NameTable names(output, kRcNames);

    // Runs parallel to output.keys(): numbers[i] belongs to the key at index i, so neither may be
    // reordered before the loop below.
    const std::vector<std::uint32_t> numbers = rc_numbers(output, target);
    std::string header = "// " + output.header() + "\n#pragma once\n\n";
    for (std::size_t i = 0; i < output.keys().size(); ++i) {
        const FlattenedEntry& first = output.keys()[i].entry();
        // The key follows as a line comment. A backslash at its end would join the next #define to
        // that comment, so trailing ones are removed.
        header += fmt::format("#define {} {} // {}\n", names.name(first), numbers[i],
                              without_trailing_backslashes(first.key()));
    }
    output.add_file("resource.h", std::move(header));

    // Code page 65001 is UTF-8, which tells the resource compiler how to read the strings.
    return output.write_locales([&](LocaleOutput& locale) {
        // The LANG_ and SUBLANG_ names come from the Windows headers.
        std::string text = fmt::format("// {}\n#include <winresrc.h>\n#pragma code_page(65001)\n#include "
                                       "\"resource.h\"\n\n{}\n\nSTRINGTABLE\nBEGIN\n",
                                       output.header(), language_statement(locale.locale()));
        for (const EntryContext& entry : locale.entries()) {
            // One header serves every script, so a renamed key is reported once, where it first appears.
            const bool is_first = &output.keys()[entry.entry().key_index].entry() == &entry.entry();
            // The test above compares addresses, not contents: the entry that stands for the key
            // in output.keys() reports the rename, and the same key in other locales gets the name
            // silently.
            write_string(text, entry, is_first ? names.name_and_warn(entry) : names.name(entry.entry()));
        }
        locale.add_file(locale.tag() + ".rc", text + "END\n");
    });
}

} // namespace tarvelin
