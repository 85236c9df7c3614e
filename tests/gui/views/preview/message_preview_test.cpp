/*
 * Checks the preview of one message in each language of a project, first as plain state and then
 * as a dialog. A snapshot built from a small catalog is opened, values are typed for its
 * variables, and each language's line is rendered from them. Opening another snapshot starts over
 * with its own variables and a closed section.
 */
#include "gui/views/preview/message_preview_modal.h"

#include "core/compile/catalog.h"
#include "gui/kit/theme.h"
#include "support/gui/driver.h"
#include "support/results.h"

#include <gmock/gmock.h>

namespace tarvelin {
namespace {

using testing::HasSubstr;

// The lines of the preview follow the order of the locales, so en is 0, pl is 1 and de is 2. pl
// has the extra plural forms few and many, de has no items at all, and the Arabic text is long
// enough to wrap.
std::shared_ptr<const ProjectCatalog> plural_catalog() {
    TarvelinConfig config{.project = {.name = "p",
                                      .source_format = SourceFormat::Fluent,
                                      .source_locale = "en",
                                      .locales = {"en", "pl", "de", "ar"}}};
    SourcesByLocale sources{
        {"en",
         {{"locales/en.ftl", "items = { $name } has { $count ->\n    [one] one item\n   *[other] { $count } items\n}\n"
                             "plain = Nothing to fill in\n"}}},
        {"pl",
         {{"locales/pl.ftl", "items = { $name }: { $count ->\n    [one] jeden element\n    [few] { $count } elementy\n"
                             "    [many] { $count } elementów\n   *[other] { $count } elementu\n}\n"}}},
        {"de", {{"locales/de.ftl", "plain = Nichts\n"}}},
        {"ar",
         {{"locales/ar.ftl", "items = لدى { $name } عناصر كثيرة جدا في سلة التسوق الخاصة به، ويمكنه مراجعتها "
                             "قبل إتمام عملية الشراء في أي وقت يريده دون أي مشكلة على الإطلاق\n"}}},
    };
    return std::make_shared<const ProjectCatalog>(test::must(build_catalog_from_sources(config, std::move(sources))));
}

MessagePreviewSnapshot snapshot_of(std::string_view key) {
    return build_message_preview(plural_catalog(), key).value();
}

TEST(PreviewState, RendersEveryLanguageWithTheTypedValues) {
    PreviewState state;
    state.open(snapshot_of("items"));
    ASSERT_EQ(state.locale_count(), 4u);
    state.set_value("name", "Ala");
    // Polish picks one for 1, few for 2 and many for 5, so the three counts reach three different
    // branches.
    for (const auto& [count, polish] :
         {std::pair{"1", "Ala: jeden element"}, {"2", "Ala: 2 elementy"}, {"5", "Ala: 5 elementów"}}) {
        EXPECT_TRUE(state.set_value("count", count));
        EXPECT_EQ(state.line(1), (PreviewLine{polish}));
    }
    EXPECT_FALSE(state.set_value("count", "5"));
    EXPECT_EQ(state.line(0), (PreviewLine{"Ala has 5 items"}));
    EXPECT_EQ(state.line(2), (PreviewLine{"No translation in this language", true}));

    state.set_value("name", "");
    // A single space is no number, so Polish falls back to other. The empty name, a colon and a
    // space, the typed space, then a space and elementu give three spaces in a row.
    state.set_value("count", " ");
    EXPECT_EQ(state.line(1).text, ":   elementu") << "values are used as typed";
    state.toggle_variables();
    EXPECT_TRUE(state.reset_defaults());
    EXPECT_EQ(state.values(), state.snapshot()->default_values());
    EXPECT_TRUE(state.variables_expanded()) << "a reset leaves the section open";

    state.open(snapshot_of("plain"));
    EXPECT_FALSE(state.variables_expanded());
    EXPECT_TRUE(state.values().empty());
}

class Preview : public testing::Test {
protected:
    Preview() {
        QObject::connect(modal, &MessagePreviewModal::close_requested, [this] { ++closes; });
    }
    ~Preview() override { kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Light); }

    test::GuiDriver gui;
    MessagePreviewModal* modal = new MessagePreviewModal(gui.window());
    int closes = 0;
};

TEST_F(Preview, EditsValuesAndAsksToClose) {
    modal->open(snapshot_of("items"));
    gui.click("message-preview-modal.schema.toggle");
    gui.fill("message-preview-modal.var.count", "2");
    // The tags and the ampersand must appear as typed and not be read as markup.
    gui.fill("message-preview-modal.var.name", "<b>x</b> & y");
    EXPECT_EQ(gui.text("message-preview-modal.locale.pl"), "pl Translated <b>x</b> & y: 2 elementy");
    EXPECT_THAT(gui.text("message-preview-modal.locale.de"), HasSubstr("No translation in this language"));
    const QRect arabic = gui.bounds("message-preview-modal.locale.ar");
    EXPECT_GT(arabic.height(), 80) << "the long text wraps";
    gui.screenshot("preview light");
    kit::apply_palette_and_mode(ThemePalette::Tarvelin, ThemePreference::Dark);
    gui.screenshot("preview dark");

    gui.click("message-preview-modal.schema.reset");
    // variables[1] is count, as name comes first in the message.
    EXPECT_EQ(gui.text("message-preview-modal.var.count"), modal->state().snapshot()->variables[1].default_value);
    EXPECT_TRUE(gui.has("message-preview-modal.schema.reset"));

    gui.click("message-preview-modal.var.count");
    // Ctrl+Esc or a click inside the panel must not close anything, whereas plain Esc, Shift+Esc,
    // the close button and a click near the window's corner each ask once. The modal only asks and
    // stays up, so one opening can serve all four.
    gui.press("Ctrl+Esc");
    gui.click("message-preview-modal.panel");
    EXPECT_EQ(closes, 0);
    gui.press("Esc");
    EXPECT_EQ(closes, 1);
    gui.click_at({3, 3});
    EXPECT_EQ(closes, 2);
    gui.press("Shift+Esc");
    EXPECT_EQ(closes, 3);
    gui.click("message-preview-modal.close");
    EXPECT_EQ(closes, 4);

    modal->open(snapshot_of("plain"));
    // The section was open for the last message, and opening another closes it, so its reset
    // button is gone.
    EXPECT_FALSE(gui.has("message-preview-modal.schema.reset"));
    gui.click("message-preview-modal.schema.toggle");
    EXPECT_TRUE(gui.shows("This message has no variables."));
}

} // namespace
} // namespace tarvelin
