/*
 * Holds the interface's message catalogue against the code that uses it. One small reader takes
 * the ids and variables from the catalogue file, and two others scan the sources under src/gui for
 * lookups and for string literals. The tests then check both directions, that what the code asks
 * for exists and that what exists is asked for, and format the messages to read the resulting
 * texts. The scanners work on plain text rather than parsed C++, so they depend on how lookups are
 * written in the sources.
 */
#include "gui/i18n/i18n.h"

#include "base/files.h"
#include "base/text.h"
#include "support/environment.h"
#include "support/results.h"

#include <map>
#include <set>

namespace tarvelin {
namespace {

using Catalogue = std::map<std::string, std::set<std::string>, std::less<>>;

/// Each message id with the variables its text names.
Catalogue read_catalogue() {
    const std::string text = test::must(read_text_file(test::source_root() / "src/gui/i18n/en.ftl"));
    Catalogue catalogue;
    std::string id;
    for (const std::string_view line : split_lines(text)) {
        // A line that starts with a lowercase letter opens a message. Indexing the map here makes
        // an entry even for a message without variables, and `id` stays set for the lines that
        // continue it.
        if (!line.empty() && is_ascii_lower(line[0]))
            catalogue[id = line.substr(0, line.find(' '))];
        // Each piece after the first starts right behind a `$`: "{ $count } files" gives "count }
        // files", cut at the space to "count". A space or a closing parenthesis must therefore
        // follow the name in the catalogue.
        const std::vector<std::string_view> pieces = split(line, '$');
        for (std::size_t i = 1; i < pieces.size(); ++i)
            catalogue[id].emplace(pieces[i].substr(0, pieces[i].find_first_of(" )")));
    }
    return catalogue;
}

/// Checks each `t("id")` and `tf("id", {{…}})` of one source file.
void check_lookups(std::string_view code, const Catalogue& catalogue) {
    for (const std::string_view call : {"t(\"", "tf(\""}) {
        for (auto at = code.find(call); at != code.npos; at = code.find(call, at + 1)) {
            // Passes over longer names that end the same way, such as `format("`, and calls
            // through a member.
            if (is_ascii_alnum(code[at - 1]) || contains("_.", code[at - 1]))
                continue;
            const auto [id, after] = *split_once(code.substr(at + call.size()), "\"");
            if (!after.starts_with(')') && !after.starts_with(','))
                continue; // Only the start of a composed id.
            const auto message = catalogue.find(id);
            // A failed assertion leaves only this function, so the rest of this file goes
            // unchecked while the caller moves on to the next.
            ASSERT_NE(message, catalogue.end()) << id;
            // The arguments are taken to reach to the next semicolon. A `tf` without "{{" in that
            // stretch gets a list built elsewhere, which can't be checked here; a `t` of a message
            // with variables goes on and fails.
            const std::string_view arguments = after.substr(0, after.find(';'));
            if (call == "tf(\"" && !contains(arguments, "{{"))
                continue;
            for (const std::string& variable : message->second) {
                EXPECT_TRUE(contains(arguments, "{\"" + variable + "\"")) << id << " needs " << variable;
            }
        }
    }
}

TEST(InterfaceStrings, EveryMessageFormatsWithItsArguments) {
    const Catalogue catalogue = read_catalogue();
    // Without this, an empty catalogue would pass, as the loop would check nothing.
    ASSERT_FALSE(catalogue.empty());
    for (const auto& [id, variables] : catalogue) {
        MessageArgs args;
        for (const std::string& variable : variables)
            args.emplace_back(variable, 42);
        const std::string text = tf(id, args);
        // A failed lookup gives back the id, so an equal text means that the message did not
        // format.
        EXPECT_NE(text, id);
        EXPECT_EQ(contains(text, "42"), !variables.empty()) << id;
    }
}

// A count of one names its thing in the singular: every message, given 1 for each argument, is read for "1 <plural>".
TEST(InterfaceStrings, OneOfAThingIsNeverSaidInThePlural) {
    // Words in "s" that follow a number and are no plural.
    constexpr std::string_view kNoPlural[] = {"as", "is", "was", "has", "this", "its", "extraneous", "reaches"};
    for (const auto& [id, variables] : read_catalogue()) {
        // Its total comes as compact text, such as "1.2k", of a whole turn's tokens.
        if (id == "ai-chat-usage-summary")
            continue;
        MessageArgs args;
        for (const std::string& variable : variables)
            args.emplace_back(variable, 1);
        const std::string text = tf(id, args);
        // Looks for a 1 that stands alone: "1 errors" fails on the word "errors", while the 1 that
        // ends "11 errors" is passed over because a digit precedes it.
        for (std::size_t at = text.find("1 "); at != std::string::npos; at = text.find("1 ", at + 1)) {
            if (at > 0 && is_ascii_alnum(text[at - 1]))
                continue;
            std::size_t end = at + 2;
            while (end < text.size() && is_ascii_lower(text[end]))
                ++end;
            const std::string_view word = std::string_view(text).substr(at + 2, end - at - 2);
            EXPECT_FALSE(word.size() > 1 && word.ends_with('s') &&
                         std::ranges::find(kNoPlural, word) == std::end(kNoPlural))
                << id << ": " << text;
        }
    }
}

TEST(InterfaceStrings, SpeakOnlyOfTheDesktopTheyRunOn) {
    // Reads the formatted texts and not the file, so a name in a variant that the argument 1 does
    // not choose goes unseen.
    for (const auto& [id, variables] : read_catalogue()) {
        MessageArgs args;
        for (const std::string& variable : variables)
            args.emplace_back(variable, 1);
        const std::string text = tf(id, args);
        for (const std::string_view other : {"macOS", "Finder", "launchctl", "the Dock"}) {
            EXPECT_FALSE(contains(text, other)) << id << ": " << text;
        }
    }
}

TEST(InterfaceStrings, TheCodeAsksOnlyForMessagesThatExistAndPassesTheirArguments) {
    const Catalogue catalogue = read_catalogue();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(test::source_root() / "src/gui")) {
        if (entry.path().extension() != ".cpp")
            continue;
        // Failures in the check name only the message id; the trace adds the file.
        SCOPED_TRACE(entry.path());
        check_lookups(test::must(read_text_file(entry.path())), catalogue);
    }
}

/// The string literals of C++ source text, comments and character literals passed over.
std::vector<std::string_view> string_literals(std::string_view code) {
    std::vector<std::string_view> literals;
    // Each branch leaves `at` on the last character of what it passed, and the loop's increment
    // steps beyond it.
    for (std::size_t at = 0; at < code.size(); ++at) {
        const std::string_view rest = code.substr(at);
        if (rest.starts_with("//")) {
            // The `min` matters where nothing is found: `npos` plus the loop's increment would
            // wrap to 0 and scan the text again without end.
            at = std::min(code.find('\n', at), code.size());
        } else if (rest.starts_with("/*")) {
            at = std::min(code.find("*/", at), code.size()) + 1;
        } else if (rest.starts_with("R\"")) {
            // For `R"x(a)x"` at 0, `open` is 3, the delimiter "x" and `close` is `)x"`. That is
            // found at 5, so the literal is "a" and `at` becomes 7, the last quote.
            const std::size_t open = code.find('(', at);
            const std::string close = ")" + std::string(code.substr(at + 2, open - at - 2)) + "\"";
            const std::size_t end = code.find(close, open);
            literals.push_back(code.substr(open + 1, end - open - 1));
            at = end + close.size() - 1;
        } else if (code[at] == '"' || (code[at] == '\'' && at > 0 && !is_ascii_alnum(code[at - 1]))) {
            // A single quote after a letter or digit never gets here, which keeps the separators
            // in 1'000 from opening a literal. A backslash takes the next character with it, so an
            // escaped quote does not end the literal.
            std::size_t end = at + 1;
            while (end < code.size() && code[end] != code[at])
                end += code[end] == '\\' ? 2 : 1;
            if (code[at] == '"')
                literals.push_back(code.substr(at + 1, end - at - 1));
            at = end;
        }
    }
    return literals;
}

// Given no text and no use by the interface, yet part of the catalogue the studio ships.
constexpr std::string_view kUnusedMessages[] = {
    "ai-chat-send-btn",
    "glossary-col-case",
    "glossary-col-exact",
    "glossary-wizard-step-basics",
    "tab-project-label",
    "tooltip-tree-config",
    "tooltip-summary-preview-message",
    "tooltip-glossary-edit-term",
    "tree-config",
    // The label of the system Services submenu, which Linux desktops do not have.
    "menu-services",
};

TEST(InterfaceStrings, TheCodeAsksForEveryMessage) {
    // Gathers all literals, not just those in lookup calls, since an id may pass through a table
    // or a variable first. The set owns its strings because the views point into `code`, which
    // ends with each file.
    std::set<std::string, std::less<>> literals;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(test::source_root() / "src/gui")) {
        if (entry.path().extension() == ".cpp" || entry.path().extension() == ".h") {
            const std::string code = test::must(read_text_file(entry.path()));
            for (const std::string_view literal : string_literals(code))
                literals.emplace(literal);
        }
    }
    // An id made in code: "target-format-" + name, or fmt::format("glossary-kind-{}-desc", kind).
    std::vector<std::pair<std::string, std::string>> composed;
    // "glossary-kind-{}-desc" becomes the pair "glossary-kind-" and "-desc", and an id counts as
    // asked for if it starts and ends with them. The prefix has to end in a hyphen, or ordinary
    // format strings would match too much.
    for (const std::string& literal : literals) {
        if (const auto parts = split_once(literal, "{}"); parts && parts->first.ends_with('-'))
            composed.emplace_back(parts->first, parts->second);
        else if (literal.ends_with('-') && literal.size() > 1)
            composed.emplace_back(literal, "");
    }
    for (const auto& [id, variables] : read_catalogue()) {
        const bool asked = literals.contains(id) || std::ranges::any_of(composed, [&id = id](const auto& pattern) {
                               return id.starts_with(pattern.first) && id.ends_with(pattern.second);
                           });
        const bool unused = std::ranges::find(kUnusedMessages, id) != std::end(kUnusedMessages);
        // Exactly one of the two must hold, so a listed message that comes into use has to leave
        // the list.
        EXPECT_NE(asked, unused) << id << (asked ? " is asked for, yet listed as unused" : " is never asked for");
    }
}

TEST(InterfaceStrings, CountsChooseTheirPluralForm) {
    EXPECT_EQ(tf("status-warnings", {{"count", 1}}), "1 warning");
    EXPECT_EQ(tf("status-warnings", {{"count", 0}}), "0 warnings");
    EXPECT_EQ(tf("summary-workspace-projects-count", {{"count", 1}}), "1 project");
    // A count passed as text must choose the plural form just as a number does.
    EXPECT_EQ(tf("summary-workspace-projects-count", {{"count", "3"}}), "3 projects");
}

TEST(InterfaceStrings, AFailedLookupGivesTheId) {
    EXPECT_EQ(t("no-such-message"), "no-such-message");
    EXPECT_EQ(t("tree-locale-source"), "tree-locale-source");
}

TEST(InterfaceStrings, EveryFormatHasALabel) {
    for (const FormatInfo& info : target_formats()) {
        // A label whose message is missing comes back as its id, which this prefix gives away.
        EXPECT_FALSE(target_format_label(info.format).starts_with("target-format")) << info.name;
    }
    EXPECT_EQ(target_format_label(TargetFormat::XliffV21), "XLIFF 2.1 (.xlf)");
    EXPECT_EQ(source_format_label(SourceFormat::Mf2), "ICU MessageFormat v2 (.mf2)");
}

} // namespace
} // namespace tarvelin
