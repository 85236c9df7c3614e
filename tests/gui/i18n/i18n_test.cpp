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
        if (!line.empty() && is_ascii_lower(line[0]))
            catalogue[id = line.substr(0, line.find(' '))];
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
            if (is_ascii_alnum(code[at - 1]) || contains("_.", code[at - 1]))
                continue;
            const auto [id, after] = *split_once(code.substr(at + call.size()), "\"");
            if (!after.starts_with(')') && !after.starts_with(','))
                continue; // Only the start of a composed id.
            const auto message = catalogue.find(id);
            ASSERT_NE(message, catalogue.end()) << id;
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
    ASSERT_FALSE(catalogue.empty());
    for (const auto& [id, variables] : catalogue) {
        MessageArgs args;
        for (const std::string& variable : variables)
            args.emplace_back(variable, 42);
        const std::string text = tf(id, args);
        EXPECT_NE(text, id);
        EXPECT_EQ(contains(text, "42"), !variables.empty()) << id;
    }
}

TEST(InterfaceStrings, TheCodeAsksOnlyForMessagesThatExistAndPassesTheirArguments) {
    const Catalogue catalogue = read_catalogue();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(test::source_root() / "src/gui")) {
        if (entry.path().extension() != ".cpp")
            continue;
        SCOPED_TRACE(entry.path());
        check_lookups(test::must(read_text_file(entry.path())), catalogue);
    }
}

TEST(InterfaceStrings, CountsChooseTheirPluralForm) {
    EXPECT_EQ(tf("status-warnings", {{"count", 1}}), "1 warning");
    EXPECT_EQ(tf("status-warnings", {{"count", 0}}), "0 warnings");
    EXPECT_EQ(tf("summary-workspace-projects-count", {{"count", 1}}), "1 project");
    EXPECT_EQ(tf("summary-workspace-projects-count", {{"count", "3"}}), "3 projects");
}

TEST(InterfaceStrings, AFailedLookupGivesTheId) {
    EXPECT_EQ(t("no-such-message"), "no-such-message");
    EXPECT_EQ(t("tree-locale-source"), "tree-locale-source");
}

TEST(InterfaceStrings, EveryFormatHasALabel) {
    for (const FormatInfo& info : target_formats()) {
        EXPECT_FALSE(target_format_label(info.format).starts_with("target-format")) << info.name;
    }
    EXPECT_EQ(target_format_label(TargetFormat::XliffV21), "XLIFF 2.1 (.xlf)");
    EXPECT_EQ(source_format_label(SourceFormat::IcuV2), "ICU MessageFormat v2 (.mf2)");
}

} // namespace
} // namespace tarvelin
