/*
 * Formats messages from one small Fluent catalogue and checks the text, the fallback to the
 * message id and the error wording. Most tests build a fresh localizer through the helper below,
 * which unwraps a successful from_ftl; the last test calls from_ftl itself to see it fail. The
 * catalogue is deliberately partly broken at format time, though it must still parse and load.
 */
#include "core/status/localizer.h"

#include "base/parallel.h"
#include "support/environment.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>

#include <clocale>
#include <string>

namespace tarvelin {
namespace {

using testing::StartsWith;

// The faults here show up on formatting, not on loading: dangling names a message that does not
// exist, loop refers to itself twice, and menu has an attribute but no value. The few variant is
// reached under Polish rules, so its text tells which locale chose it.
constexpr std::string_view kCatalogue = R"(
-app = { $case ->
    [genitive] Tarvelin's
   *[other] Tarvelin
}
    .gender = neuter
title = {-app(case: "genitive")} {-app}{"\u00A0"}{menu.label} {1.50}
pronoun = { -app.gender ->
    [neuter] it
   *[other] they
}
menu =
    .label = Menu
hello = Hello, {$name}!
files = { NUMBER($count, style: "ignored") ->
    [0] no files
    [one] one file
    [few] {NUMBER($count)} pliki
   *[other] {NUMBER($count)} files
}
dangling = {nowhere}
dated = {DATETIME(1)}
loop = {loop}{loop}
)";

FluentLocalizer localizer(std::string_view locale = "en") {
    return FluentLocalizer::from_ftl(locale, kCatalogue).value();
}

TEST(Localizer, FollowsReferencesAndKeepsArgumentsOutOfTerms) {
    // The first -app gets its case from the call in the message, the second gets none and takes
    // the default. If the caller's "case" leaked into terms, both would read "Tarvelin's". The
    // literal 1.50 keeps its last zero.
    EXPECT_EQ(localizer().format("title", {{"case", "genitive"}}), "Tarvelin's Tarvelin\u00A0Menu 1.50");
    EXPECT_EQ(localizer().text("pronoun"), "it");
}

TEST(Localizer, InsertsArgumentsPlainly) {
    const FluentLocalizer english = localizer();
    // With a name given twice the later value wins, and braces inside a value are not parsed as a
    // placeable.
    EXPECT_EQ(english.format("hello", {{"name", "first"}, {"name", "{Maya}"}}), "Hello, {Maya}!");
    EXPECT_EQ(english.format("hello", {{"name", 3.0}}), "Hello, 3!");
    EXPECT_EQ(english.format("hello", {{"name", 1234567.5}}), "Hello, 1234567.5!");
}

TEST(Localizer, SelectsOnCountsGivenAsNumberOrText) {
    // Text that reads as a number selects and prints as that number, so "+3.0" gives "3 files".
    // "some" is no number, takes the default variant and is shown as it stands.
    const std::pair<MessageArg, std::string_view> cases[] = {{0, "no files"},    {1, "one file"},
                                                             {"1", "one file"},  {"+3.0", "3 files"},
                                                             {1.5, "1.5 files"}, {"some", "some files"}};
    for (const auto& [count, expected] : cases)
        EXPECT_EQ(localizer().format("files", {{"count", count}}), expected);
}

TEST(Localizer, NumbersIgnoreTheProcessLocale) {
    // The window sets the user's locale for the whole process; German writes 1,5 and reads "3.0" as 3.
    const test::TempDir locales;
    // Declared after the directory, so it is destroyed first, while the directory still exists.
    const test::ScopedEnv path("LOCPATH", locales.path().string());
    test::run({"localedef", "-i", "de_DE", "-f", "UTF-8", (locales / "de_DE.UTF-8").string()});
    // Copied into a string because a later setlocale call may overwrite the storage the returned
    // pointer refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    REQUIRE_AVAILABLE(std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr,
                      "the locale de_DE.UTF-8, found or made by localedef (Debian's locales)");
    const FluentLocalizer english = localizer();
    // Both texts are made under the German locale but compared after the old one is back, so the
    // checks and their messages run in the usual locale.
    const std::string given = english.format("hello", {{"name", 1234567.5}});
    const std::string spelled = english.format("files", {{"count", "+3.0"}});
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(given, "Hello, 1234567.5!");
    EXPECT_EQ(spelled, "3 files");
}

TEST(Localizer, MayBeSharedByThreads) {
    const FluentLocalizer polish = localizer("pl");
    // Polish counts 22 as few, giving "pliki"; English rules would give "22 files".
    parallel_for(200, [&](std::size_t) { EXPECT_EQ(polish.format("files", {{"count", 22}}), "22 pliki"); });
}

TEST(Localizer, ShowsTheIdOfWhatItCannotFormat) {
    const FluentLocalizer english = localizer();
    // text() falls back to the id for a failure of whichever kind; try_format below gives the
    // reason. "app" fails because the catalogue defines it as the term -app, not as a message.
    for (const char* id : {"unknown", "menu", "hello", "dangling", "dated", "loop", "app"})
        EXPECT_EQ(english.text(id), id);
    EXPECT_EQ(english.try_format("unknown").error(), "missing Fluent message 'unknown'");
    EXPECT_EQ(english.try_format("menu").error(), "Fluent message 'menu' has no value pattern");
    EXPECT_THAT(english.try_format("hello").error(), StartsWith("Fluent formatting errors for 'hello': "));
}

TEST(Localizer, RefusesAFaultyCatalogue) {
    EXPECT_EQ(FluentLocalizer::from_ftl("en-!", "").error(), "invalid locale 'en-!': Parser error: Invalid subtag");
    EXPECT_THAT(FluentLocalizer::from_ftl("en", "a = {").error(), StartsWith("failed to parse Fluent resource: "));
    // Each line is valid by itself, so parsing succeeds and the repeated id is refused when the
    // resource is added.
    EXPECT_THAT(FluentLocalizer::from_ftl("en", "a = 1\na = 2").error(),
                StartsWith("failed to add Fluent resource to bundle: "));
}

} // namespace
} // namespace tarvelin
