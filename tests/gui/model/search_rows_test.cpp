/*
 * Checks how a ranked list of search hits becomes a flat list of headers and hit rows, how the
 * selection steps through that list, and how snippets are shortened. The grouping and selection
 * tests share sample_rows, so a change to its hits also moves the indices the selection test
 * expects.
 */
#include "gui/model/search_rows.h"

#include "base/overloaded.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using enum SearchDocType;

ScopedSearchHit hit(const std::string& project, std::string key, std::string locale, SearchDocType type,
                    std::string ref) {
    return {{.doc_type = type, .locale = std::move(locale), .entry_key = std::move(key), .source_ref = std::move(ref)},
            project,
            ProjectKey::of("/" + project)};
}

std::vector<FlatSearchRow> sample_rows() {
    return group_search_hits({
        hit("shop", "title", "fr", Message, "fr-message"),
        hit("shop", " ", "en", ResourceComment, "file-1"),
        hit("shop", "Brand", "en", GlossaryTerm, "glossary-1"),
        hit("blog", "title", "en", Message, "other-project"),
        hit("shop", "title", "de", Term, "de-term"),
        hit("shop", " ", "en", ResourceComment, "file-2"),
        hit("blog", "Brand", "en", GlossaryTerm, "glossary-1"),
        hit("shop", "title", "de", Attribute, "de-attribute"),
    });
}

TEST(SearchRows, GathersTheHitsOfOneEntryWhereTheBestOfThemStood) {
    std::vector<std::string> shown;
    for (const FlatSearchRow& row : sample_rows()) {
        shown.push_back(std::visit(Overloaded{[](const SearchGroupHeader& header) {
                                                  return fmt::format("{} {} ({})", header.project_name,
                                                                     header.group_key, header.hit_count);
                                              },
                                              [](const SearchHitRow& found) {
                                                  return (found.in_group ? "  " : "") + found.hit.hit.source_ref;
                                              }},
                                   row));
    }
    // The three "title" hits of shop gather where the first of them stood and are ordered anew, de
    // before fr. Hits with a blank key stay apart, so file-1 and file-2 get no header. The
    // glossary term comes in through both projects with one ref and is shown once, which leaves
    // eight rows.
    EXPECT_THAT(shown, testing::ElementsAre("shop title (3)", "  de-attribute", "  de-term", "  fr-message", "file-1",
                                            "glossary-1", "other-project", "file-2"));
}

TEST(SearchRows, SelectionWrapsAndPassesOverHeaders) {
    const std::vector<FlatSearchRow> rows = sample_rows();
    // Row 0 is the header and rows 1 to 7 are hits. Stepping on from 7 wraps to 0, which is a
    // header, and so lands on 1; stepping back from 1 lands on 7.
    EXPECT_EQ(step_selectable_index(rows, std::nullopt, 1), 1U);
    EXPECT_EQ(step_selectable_index(rows, std::nullopt, -1), 7U);
    EXPECT_EQ(step_selectable_index(rows, 7, 1), 1U);
    EXPECT_EQ(step_selectable_index(rows, 1, -1), 7U);
    EXPECT_EQ(step_selectable_index({}, 0, 1), std::nullopt);
}

TEST(SearchRows, SnippetsAreOneLineCutByCharacters) {
    // The collapsed text is exactly 5 characters but 11 bytes, so a limit counted in bytes would
    // cut it. The ellipsis comes on top of the limit.
    EXPECT_EQ(format_search_snippet(" é\t\n日  😀 ", 5), "é 日 😀");
    EXPECT_EQ(format_search_snippet("é 日 😀", 3), "é 日…");
}

} // namespace
} // namespace tarvelin
