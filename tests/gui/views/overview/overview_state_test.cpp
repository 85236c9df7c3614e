/*
 * Checks the model that turns a project's status summary into a flat list of rows: fixed rows
 * first, then duplicates, extras and messages. sync_project or sync_workspace loads the data, and
 * filter, language and query then decide which rows remain. Rows hold indexes into the state's
 * data, so the helpers here look keys up through the state. One small project gives results that
 * can be worked out by hand, while random summaries are compared with a plain second version of
 * the filter rules. The last test covers turning source positions into text and paths.
 */
#include "gui/views/overview/overview_state.h"

#include "core/compile/catalog.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>

#include <random>

namespace tarvelin {
namespace {

using testing::ElementsAre;
using Kind = SummaryRow::Kind;

/// en has a, b, c; de translates a, copies b and adds x; fr defines a twice and translates everything.
SharedStatus fruit_status() {
    TarvelinConfig config{.project = {.name = "fruit",
                                      .source_format = SourceFormat::Fluent,
                                      .source_locale = "en",
                                      .locales = {"en", "de", "fr"}}};
    SourcesByLocale sources{
        {"en", {{"locales/en.ftl", "a = Apple\nb = Banana\nc = Cherry\n"}}},
        {"de", {{"locales/de.ftl", "a = Apfel\nb = Banana\nx = Extra\n"}}},
        {"fr", {{"locales/fr.ftl", "a = Pomme\na = Pomme\nb = Banane\nc = Cerise\n"}}},
    };
    const ProjectCatalog catalog = test::must(build_catalog_from_sources(config, std::move(sources)));
    return std::make_shared<const ProjectStatusSummary>(compute_project_status_with_protected(catalog, {}));
}

std::vector<Kind> kinds(const OverviewState& state) {
    std::vector<Kind> all;
    for (const SummaryRow& row : state.rows())
        all.push_back(row.kind);
    return all;
}

// The index of an Item row is the message's position in the state, not its place among the
// filtered rows, so the key is fetched with message().
std::vector<std::string> item_keys(const OverviewState& state) {
    std::vector<std::string> keys;
    for (const SummaryRow& row : state.rows())
        if (row.kind == Kind::Item)
            keys.push_back(state.message(row.index).key);
    return keys;
}

OverviewState fruit_overview() {
    OverviewState state;
    state.sync_project("fruit", "/p", SourceFormat::Fluent, "en", {CompileStatus::UpToDate}, fruit_status(), true);
    return state;
}

TEST(OverviewState, ShowsTheTotalsAndRowsOfARealProject) {
    OverviewState state = fruit_overview();
    const StatusCounts& totals = state.totals();
    EXPECT_EQ(totals.messages, 3u);
    // de translates only a of three messages and fr translates all three, so 4 of 6 are done;
    // 66.67 is cut down to 66 rather than rounded up.
    EXPECT_EQ(state.coverage(), 66u);
    EXPECT_EQ(totals.missing, 1u);
    EXPECT_EQ(totals.untranslated, 1u);
    EXPECT_EQ(totals.duplicates, 1u);
    EXPECT_EQ(totals.extra, 1u);
    EXPECT_EQ(totals.protected_terms, 0u);
    EXPECT_EQ(state.issue_count(), 4u) << "a is duplicated in fr, b and c have issues in de, and x is extraneous";
    EXPECT_THAT(kinds(state), ElementsAre(Kind::Header, Kind::Stats, Kind::Locales, Kind::SearchBar,
                                          Kind::DuplicatesHeading, Kind::Duplicate, Kind::ExtraHeading, Kind::Extra,
                                          Kind::ItemsHeading, Kind::Item, Kind::Item, Kind::Item));
    EXPECT_TRUE(state.rows_reset());
    EXPECT_EQ(state.rows()[8], (SummaryRow{.kind = Kind::ItemsHeading, .shown = 3, .total = 3}));

    // The source language is left out of the languages while it has no duplicates.
    std::vector<std::string> visible;
    for (std::size_t index : state.visible_locales())
        visible.push_back(state.locales()[index].locale);
    EXPECT_THAT(visible, ElementsAre("de", "fr"));

    // The first click selects the filter and a second click on the same tile goes back to All.
    // Changing a filter rebuilds the rows without marking them as reset.
    state.click_tile(SummaryFilter::Missing);
    EXPECT_THAT(item_keys(state), ElementsAre("c"));
    EXPECT_FALSE(state.rows_reset());
    state.click_tile(SummaryFilter::Missing);
    EXPECT_EQ(state.filter(), SummaryFilter::All);

    state.select_filter(SummaryFilter::Extra);
    EXPECT_THAT(kinds(state), ElementsAre(Kind::Header, Kind::Stats, Kind::Locales, Kind::SearchBar, Kind::ExtraHeading,
                                          Kind::Extra));
    state.select_filter(SummaryFilter::Duplicates);
    EXPECT_THAT(item_keys(state), ElementsAre("a"));
    EXPECT_EQ(state.rows()[4].kind, Kind::DuplicatesHeading);

    state.select_filter(SummaryFilter::All);
    // The duplicate belongs to fr and the extra key to de, so choosing de drops the first section
    // and keeps the second, while all three messages stay.
    state.toggle_language("de");
    EXPECT_THAT(kinds(state), ElementsAre(Kind::Header, Kind::Stats, Kind::Locales, Kind::SearchBar, Kind::ExtraHeading,
                                          Kind::Extra, Kind::ItemsHeading, Kind::Item, Kind::Item, Kind::Item));
    state.select_filter(SummaryFilter::Translated);
    EXPECT_THAT(item_keys(state), ElementsAre("a"));
    state.toggle_language("en");
    state.select_filter(SummaryFilter::Missing);
    EXPECT_EQ(state.rows().back(), (SummaryRow{.kind = Kind::Empty})) << "nothing is missing in the source";

    // The query is trimmed and lowercased to app, which is found in the source text Apple. Setting
    // the same text again changes nothing and returns false.
    state.set_query("  APP ");
    state.select_filter(SummaryFilter::All);
    state.clear_language();
    EXPECT_THAT(item_keys(state), ElementsAre("a"));
    EXPECT_FALSE(state.set_query("  APP "));
}

TEST(OverviewState, KeepsFiltersAcrossARefreshButNotAcrossAReset) {
    OverviewState state = fruit_overview();
    state.set_query("b");
    state.select_filter(SummaryFilter::Issues);
    state.toggle_language("fr");
    state.sync_project("fruit", "/p", SourceFormat::Fluent, "en", {}, fruit_status(), false);
    EXPECT_EQ(state.query(), "b");
    EXPECT_EQ(state.filter(), SummaryFilter::Issues);
    EXPECT_EQ(state.language_filter(), "fr");
    EXPECT_FALSE(state.rows_reset());

    // A filter on a language that is no longer listed must be dropped, even though this refresh is
    // not a reset.
    auto without_fr = std::make_shared<ProjectStatusSummary>(*fruit_status());
    std::erase_if(without_fr->locales, [](const auto& locale) { return locale.locale == "fr"; });
    state.sync_project("fruit", "/p", SourceFormat::Fluent, "en", {}, without_fr, false);
    EXPECT_EQ(state.language_filter(), std::nullopt);

    state.sync_project("fruit", "/p", SourceFormat::Fluent, "en", {}, fruit_status(), true);
    EXPECT_EQ(state.query(), "");
    EXPECT_EQ(state.filter(), SummaryFilter::All);
    EXPECT_TRUE(state.rows_reset());

    // A null summary means the status is not there yet: the state counts as loading and has no
    // rows, not even the fixed ones.
    state.sync_project("fruit", "/p", SourceFormat::Fluent, "en", {}, nullptr, false);
    EXPECT_TRUE(state.loading());
    EXPECT_TRUE(state.rows().empty());
}

// The two tables of the filters, read as literally as possible.
bool naive_passes(const MessageStatusEntry& entry, const std::string& source, SummaryFilter filter,
                  const std::optional<std::string>& language, const std::string& query) {
    // Only A to Z are lowered, so a query of ä does not find Ärger; the bytes of other letters
    // pass through unchanged.
    const auto lower = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    // The query has to arrive already normalized, because only the key and the source text are
    // lowered here. An empty query lets every message through this step.
    if (!query.empty() && lower(entry.key).find(query) == std::string::npos &&
        lower(entry.source_preview).find(query) == std::string::npos)
        return false;
    const bool protected_term = entry.has_protected_term;
    // The first table applies when a language other than the source is chosen; no language, or the
    // source itself, falls through to the second.
    if (language && *language != source) {
        const LocaleItemStatus* m = entry.find_locale(*language);
        // Without an entry for this language there is no state to judge, so the message passes
        // under All, and under Protected if it has a protected term itself.
        if (m == nullptr)
            return filter == SummaryFilter::All || (filter == SummaryFilter::Protected && protected_term);
        const bool dup = !m->duplicate_spans.empty();
        switch (filter) {
        case SummaryFilter::All: return true;
        case SummaryFilter::Issues:
            return m->state == LocaleItemState::Untranslated || m->state == LocaleItemState::Missing || dup;
        case SummaryFilter::Missing: return m->state == LocaleItemState::Missing;
        case SummaryFilter::Untranslated: return m->state == LocaleItemState::Untranslated;
        case SummaryFilter::Protected: return protected_term || m->state == LocaleItemState::Protected;
        case SummaryFilter::Duplicates: return dup;
        case SummaryFilter::Extra: return false;
        case SummaryFilter::Translated: return m->state == LocaleItemState::Translated && !dup;
        }
    }
    // Holds the translations that count: all of them without a language, or those tagged with the
    // chosen one. With the source chosen and entries only for de and fr, as in the random data, it
    // is empty and only the source's own duplicates and the protected term can decide.
    std::vector<const LocaleItemStatus*> locales;
    for (const LocaleItemStatus& status : entry.locales)
        if (!language || status.locale == *language)
            locales.push_back(&status);
    const bool s = !entry.source_duplicate_spans.empty();
    const auto any = [&](auto test) { return std::ranges::any_of(locales, test); };
    const auto state_is = [](LocaleItemState state) { return [state](auto* m) { return m->state == state; }; };
    const auto dup = [](auto* m) { return !m->duplicate_spans.empty(); };
    switch (filter) {
    case SummaryFilter::All: return true;
    case SummaryFilter::Issues:
        return s || any(state_is(LocaleItemState::Untranslated)) || any(state_is(LocaleItemState::Missing)) || any(dup);
    case SummaryFilter::Missing: return any(state_is(LocaleItemState::Missing));
    case SummaryFilter::Untranslated: return any(state_is(LocaleItemState::Untranslated));
    case SummaryFilter::Protected: return protected_term || any(state_is(LocaleItemState::Protected));
    case SummaryFilter::Duplicates: return s || any(dup);
    case SummaryFilter::Extra: return false;
    // all_of is true for an empty list, so the check for emptiness matters: without it, choosing
    // en would list as translated each message that has no duplicate in the source.
    case SummaryFilter::Translated:
        return !s && !locales.empty() && std::ranges::all_of(locales, [](auto* m) {
            return m->state == LocaleItemState::Translated && m->duplicate_spans.empty();
        });
    }
    return false;
}

// Builds 60 messages with random states directly, without a catalog, so that odd combinations such
// as a missing translation with duplicates turn up too.
SharedStatus random_status(std::mt19937& random) {
    auto status = std::make_shared<ProjectStatusSummary>();
    status->source_locale = "en";
    status->target_locales = {"de", "fr"};
    const char* words[] = {"Apple", "BANANA", "cherry", "Ärger", ""};
    for (int index = 0; index < 60; ++index) {
        // Two of three keys end in Ab, as key1Ab does and key3 does not, so a query for ab splits
        // the list. The parts of a braced list are evaluated in the order written, which keeps the
        // random draws in a fixed order.
        MessageStatusEntry entry{.key = "key" + std::to_string(index) + (index % 3 ? "Ab" : ""),
                                 .source_preview = words[random() % 5],
                                 .has_protected_term = random() % 7 == 0};
        if (random() % 6 == 0)
            entry.source_duplicate_spans.push_back({});
        for (const char* tag : {"de", "fr"}) {
            // About one in nine translations is left out altogether, which makes find_locale
            // return null in the check above.
            if (random() % 9 == 0)
                continue;
            LocaleItemStatus status{.locale = tag, .state = static_cast<LocaleItemState>(random() % 4)};
            if (random() % 5 == 0)
                status.duplicate_spans.push_back({});
            entry.locales.push_back(status);
        }
        status->messages.push_back(entry);
    }
    status->counts.messages = status->messages.size();
    for (const char* tag : {"en", "de", "fr"})
        status->locales.push_back({.locale = tag, .is_source = tag == std::string("en")});
    return status;
}

TEST(OverviewState, ListsWhatTheFilterTablesSay) {
    std::mt19937 random(7);
    for (int round = 0; round < 4; ++round) {
        const SharedStatus status = random_status(random);
        OverviewState state;
        state.sync_project("p", "/p", SourceFormat::Mf2, "en", {}, status, true);
        for (const std::optional<std::string>& language :
             {std::optional<std::string>(), std::optional<std::string>("en"), std::optional<std::string>("fr")}) {
            // Toggling the active language clears it, and toggling another replaces it. The first
            // pass, with no language, already matches a new state and needs no call; later passes
            // move to en and then to fr.
            if (state.language_filter() != language)
                state.toggle_language(language ? *language : *state.language_filter());
            for (const char* query : {"", " ab", "APPLE", "ä", "key1"}) {
                state.set_query(query);
                for (int filter = 0; filter <= static_cast<int>(SummaryFilter::Translated); ++filter) {
                    state.select_filter(static_cast<SummaryFilter>(filter));
                    std::vector<std::string> expected;
                    if (filter != static_cast<int>(SummaryFilter::Extra))
                        for (const MessageStatusEntry& entry : status->messages)
                            if (naive_passes(entry, "en", static_cast<SummaryFilter>(filter), language,
                                             normalize_query(query)))
                                expected.push_back(entry.key);
                    EXPECT_EQ(item_keys(state), expected)
                        << "filter " << filter << " language " << language.value_or("-") << " query " << query;
                    // The rule is also asked for each message directly, so a failure here points
                    // at the filter function and not at the building of rows.
                    for (const MessageStatusEntry& entry : status->messages)
                        EXPECT_EQ(item_matches_filters(entry, "en", static_cast<SummaryFilter>(filter), language,
                                                       normalize_query(query)),
                                  naive_passes(entry, "en", static_cast<SummaryFilter>(filter), language,
                                               normalize_query(query)));
                }
            }
        }
    }
}

TEST(OverviewState, MergesTheMembersOfAWorkspace) {
    auto web = std::make_shared<ProjectStatusSummary>(*fruit_status());
    OverviewState state;
    // The second member is still building and has no status. It counts as a project but adds no
    // messages, and it gets no group header.
    state.sync_workspace("shop", "/w",
                         {{.compile_status = {CompileStatus::Warnings, 2},
                           .name = "web",
                           .root = "/w/web",
                           .source_locale = "en",
                           .status = fruit_status(),
                           .project = ProjectKey::of("/w/web/tarvelin.toml")},
                          {.compile_status = {CompileStatus::Building},
                           .name = "admin",
                           .project = ProjectKey::of("/w/admin/tarvelin.toml")},
                          {.compile_status = {CompileStatus::Warnings, 1},
                           .name = "Mobile",
                           .root = "/w/mobile",
                           .source_locale = "de",
                           .status = web,
                           .project = ProjectKey::of("/w/mobile/tarvelin.toml")}},
                         true);
    // The warning counts add up, 2 and 1, and warnings win over the member that is still building.
    EXPECT_EQ(state.compile_status(), (CompileStatus{CompileStatus::Warnings, 3}));
    EXPECT_EQ(state.totals().messages, 6u);
    EXPECT_EQ(state.workspace()->project_count, 3u);
    EXPECT_EQ(state.coverage(), 66u);
    std::vector<std::string> tags;
    // Each tag packs a locale, a star for the source and its missing count. c is missing from de
    // in both members, hence de2.
    for (const LocaleStatusSummary& locale : state.locales())
        tags.push_back(locale.locale + (locale.is_source ? "*" : "") + std::to_string(locale.counts.missing));
    EXPECT_THAT(tags, ElementsAre("de2", "en*0", "fr0"));

    EXPECT_THAT(kinds(state),
                ElementsAre(Kind::Header, Kind::Stats, Kind::Locales, Kind::SearchBar, Kind::DuplicatesHeading,
                            Kind::Duplicate, Kind::Duplicate, Kind::ExtraHeading, Kind::Extra, Kind::Extra,
                            Kind::ItemsHeading, Kind::GroupHeader, Kind::Item, Kind::Item, Kind::Item,
                            Kind::GroupHeader, Kind::Item, Kind::Item, Kind::Item));
    // The four fixed rows, three for duplicates, three for extras and the items heading take 0 to
    // 10; the first group fills 11 to 14, so the next header is row 15. Its index 2 is the
    // member's place in the list passed in, with admin at 1 skipped.
    const SummaryRow second_header = state.rows()[15];
    EXPECT_EQ(second_header, (SummaryRow{.kind = Kind::GroupHeader, .index = 2, .shown = 3, .total = 3}));
    EXPECT_TRUE(state.rows()[14].group_end);
    EXPECT_EQ(state.owner_of_message(state.rows()[16].index).project, ProjectKey::of("/w/mobile/tarvelin.toml"));
    EXPECT_EQ(*state.owner_of_extra(1).root, "/w/mobile");
    EXPECT_EQ(state.owner_of_duplicate(0).project, ProjectKey::of("/w/web/tarvelin.toml"));

    // No key or source text contains mobile, but the member's name does, so all its messages stay.
    // Its duplicate and extra rows do not match by that name and vanish.
    state.set_query("mobile");
    EXPECT_THAT(kinds(state), ElementsAre(Kind::Header, Kind::Stats, Kind::Locales, Kind::SearchBar, Kind::ItemsHeading,
                                          Kind::GroupHeader, Kind::Item, Kind::Item, Kind::Item));
    EXPECT_TRUE(state.rows()[5].first);

    // With members but no status from any of them the state is loading; with no members at all it
    // is finished and shows an empty list instead.
    state.sync_workspace("shop", "/w", {{.name = "web"}, {.name = "admin"}}, false);
    EXPECT_TRUE(state.loading());
    state.sync_workspace("empty", "/w", {}, true);
    EXPECT_THAT(kinds(state), ElementsAre(Kind::Header, Kind::Stats, Kind::Locales, Kind::SearchBar, Kind::ItemsHeading,
                                          Kind::Empty));
    EXPECT_TRUE(state.rows().back().no_messages);
    EXPECT_EQ(state.compile_status(), CompileStatus{CompileStatus::NoProject});
}

TEST(OverviewState, WritesAndResolvesLocations) {
    // A path under the root is written relative to it, with the line but not the column. A
    // trailing slash or a ./ must not hinder that, a path elsewhere stays whole, and a span
    // without a file gives no text.
    EXPECT_EQ(format_span_for("/p", {.file = "/p/locales/en/main.ftl", .line = 12, .column = 3}),
              "locales/en/main.ftl:12");
    EXPECT_EQ(format_span_for("/p/", {.file = "/p/./locales/en.ftl"}), "locales/en.ftl");
    EXPECT_EQ(format_span_for("/p", {.file = "/elsewhere/en.ftl", .line = 1}), "/elsewhere/en.ftl:1");
    EXPECT_EQ(format_span_for("/p", {.line = 4}), std::nullopt);

    const test::TempDir folder;
    folder.write("root/locales/en.ftl", "a = b\n");
    // A relative file is joined to the root, an absolute one is returned as it is, and a span
    // without a file resolves to nothing.
    EXPECT_EQ(resolve_span_path(folder / "root", {.file = "locales/en.ftl"}), folder / "root/locales/en.ftl");
    EXPECT_EQ(resolve_span_path(folder / "root", {.file = "/x/en.ftl"}), Path("/x/en.ftl"));
    EXPECT_EQ(resolve_span_path(folder / "root", {}), std::nullopt);
}

} // namespace
} // namespace tarvelin
