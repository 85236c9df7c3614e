// Every component in its states. Set TARVELIN_SCREENSHOTS to a folder to look at them.

#include "gui/kit/code_editor.h"
#include "gui/kit/dialog.h"
#include "gui/kit/kit.h"
#include "gui/kit/pick_list.h"
#include "gui/kit/search_select.h"
#include "gui/kit/splitter.h"
#include "gui/kit/tab_strip.h"
#include "gui/kit/text_area.h"
#include "gui/kit/toast.h"
#include "gui/kit/tree.h"
#include "support/gui/driver.h"

#include <gmock/gmock.h>

namespace tarvelin::kit {
namespace {

// Mixes block and inline kinds in one string: heading, bold, code, link, list, fenced block and
// table. The bare <b> in the second list item is text that looks like markup, and the ü sits
// inside the fence.
constexpr const char* kMarkdown = "## Done\n\nAdded **12 keys** to `de`, see [the guide](https://example.com).\n\n"
                                  "- one\n- two <b>\n\n```\nhello = Hallo\nbye = Tschüss\n```\n\n"
                                  "| Key | State |\n|---|---|\n| hello | new |\n";

// Builds three rows, one per size, with the same six controls in each, so a size that upsets one
// variant shows beside the others.
Element buttons() {
    Element all = column().gap(8);
    for (Size size : {Size::Default, Size::Small, Size::ExtraSmall})
        all.add(flow({button(Icon::Plus, "Add Target", Variant::Primary, size),
                      button("Cancel", Variant::Outline, size), button(Icon::Trash, "Delete", Variant::Danger, size),
                      button("Ghost", Variant::Ghost, size), button("Off", Variant::Primary, size).disabled(),
                      icon_button(Icon::X, "Close", Variant::Ghost, size)})
                    .gap(8));
    return all;
}

Element labels() {
    Element all = flow().gap(6);
    // Each tone yields a tag and a chip, twelve elements in all, before the controls below join
    // the same flow. The tones are listed by hand, so a new one appears here after it is added to
    // this list.
    for (Tone tone : {Tone::Secondary, Tone::Primary, Tone::Info, Tone::Success, Tone::Warning, Tone::Danger})
        all.add({tag("3 errors", tone), status_chip("pt-BR", tone_color(tone))});
    return all.add({key_badge("ctrl-shift-p"), key_badge("↑↓"),
                    removable_tag("de — German", icon_button(Icon::X, "Remove")), toggle(true, {}), toggle(false, {}),
                    toggle(true, {}).disabled(), spinner().color(Role::Primary),
                    segmented({segment("Form", true), segment("TOML", false, Icon::FileCode)}),
                    choice_button("All", true), choice_button("Missing", false)});
}

Element icons() {
    Element all = flow({picture(application_icon(), 48)}).gap(8);
    // Walks the enum by number from 0 up to and including Icon::X. This covers the whole set as
    // long as the enumerators have no gaps and X stays the last; an icon declared after X would
    // not be drawn.
    for (int index = 0; index <= static_cast<int>(Icon::X); ++index)
        all.add(icon(static_cast<Icon>(index), 20));
    return all;
}

Element tiles() {
    const auto tile = [](const char* caption, const char* value, bool selected) {
        return clickable_card({text(caption).xs().muted(), text(value).text_size(rem(1.125)).semibold()}, selected)
            .min_width(116)
            .grow();
    };
    return flow({tile("Messages", "10,000", true), tile("Missing", "214", false), tile("Protected", "8", false)})
        .gap(8);
}

// Keeps one set of widgets for its whole life. The constructor gives them their values, while
// build(), sidebar(), controls() and blocks() place the same pointers in a new element tree
// whenever they run, so a rebuild does not set the values again. The widgets and both pane views
// take this as their parent.
class Gallery : public View {
public:
    Gallery() {
        name_->set_value("Storefront");
        secret_->set_value("hunter2");
        search_->set_suffix(key_badge("ctrl-k"));
        select_->set_options({{"de", "German", {}, "Deutsch", "Europe"},
                              {"fr", "French", {}, "Français", "Europe"},
                              {"ja", "Japanese", {}, "日本語", "Asia"}});
        select_->select("fr");
        // The message file "m" lies two levels down, under "p" and "en", which are both given as
        // expanded, so the row selected next is in view.
        tree_->set_items({{"p", "Storefront", true, {{"en", "en", true, {{"m", "messages.mf2"}}}, {"o", "Outputs"}}}});
        tree_->select("m");
        editor_->set_value("# Greetings\nhello = Hello, { $name } -> <= !\nbye = مع السلامة\n");
        // Returns one span per line: a line that starts with # is a comment over its full length,
        // any other is a property up to its first space. "hello = Hello, …" gives a span from 0 to
        // 5, the word hello.
        editor_->set_highlighter({[](std::string_view line) {
                                      return std::vector<SyntaxSpan>{line.starts_with('#')
                                                                         ? SyntaxSpan{0, line.size(), "comment"}
                                                                         : SyntaxSpan{0, line.find(' '), "property"}};
                                  },
                                  true});
        editor_->go_to(1);
        const auto tab = [](const char* name, bool active) {
            return strip_tab({icon(Icon::CircleCheck).color(Role::Success), text(name), icon_button(Icon::X, "Close")},
                             active);
        };
        // The active flag of the first tab and the index 0 name the same tab; change them
        // together.
        tabs_->set_tabs({tab("Storefront", true), tab("Checkout", false)}, 0);
        // The colour probes in the test depend on this layout: x = 200 has to fall on the editor
        // in this pane and x = 260 on the main pane beside it.
        split_->add_pane(new View(this, [this] { return sidebar(); }), {250, 170, 420});
        split_->add_main(new View(this, [this] { return row({page(controls()), page(blocks())}); }));
    }

private:
    Element build() override {
        // A raw widget pointer has no layout calls, so search_ is wrapped in an Element before its
        // width is set. Widgets that need no such setting go in as they are.
        return column({header_bar({tabs_, Element(search_).width(165)}).fill(Role::TitleBar), split_});
    }

    Element sidebar() {
        return column({Element(tree_).pad(4), divider(), editor_, footer_bar({area_})}).fill(Role::Sidebar);
    }

    // The widgets here already hold values from the constructor, so the fields show filled. The
    // bar's 0.7 and the text 70% are written separately and have to be kept equal by hand.
    Elements controls() {
        return {buttons(),
                labels(),
                icons(),
                card({row({field("Name", name_).grow(), field("Language", select_).grow()}).gap(12),
                      field("API key", secret_, "Kept in the keyring.").disabled(),
                      switch_row("Strict mode", "Treat warnings as errors.", toggle(true, {}))}),
                row({text("de").mono().semibold(), progress_bar(0.7, Role::Warning), text("70%").xs().muted()}).gap(8),
                empty_state(Icon::FolderOpen, "No projects", "Open or create one first.", {button("Open…")})};
    }

    // The first banner's text contains <, > and &, which would show wrongly if it were taken for
    // markup. The other two leave the title empty.
    Elements blocks() {
        return {
            tiles(),
            banner(Tone::Danger, "Cannot read the file", "Line 3: expected <value> & found nothing.", button("Edit")),
            banner(Tone::Warning, {}, "Two targets write to the same folder."),
            banner(Tone::Secondary, {}, "A quiet note."),
            collapsible("section", {text("Variables").semibold(), tag("2")}, true, {},
                        column({list_row({text("Selected row")}, true), list_row({text("Another row")})})),
            markdown(kMarkdown)};
    }

    // These initialisers run before the constructor's body, which is why it can fill the widgets
    // straight away.
    TextInput* name_ = new TextInput(this, {.identity = {"name"}, .clear_button = {"name.clear"}});
    TextInput* secret_ = new TextInput(this, {.masked = true});
    TextInput* search_ = new TextInput(this, {.placeholder = "Search…", .icon = Icon::Search});
    TextArea* area_ = new TextArea(this, {.placeholder = "Ask to translate keys…"});
    SearchSelect* select_ = new SearchSelect(this, {.identity = {"select"}, .search_placeholder = "Search…"});
    CodeEditor* editor_ = new CodeEditor(this, {});
    TabStrip* tabs_ = new TabStrip(this, {});
    Splitter* split_ = new Splitter(this, Qt::Horizontal);
    // A row's id is the prefix plus the item's id, so Outputs, with the id "o", is the "tree.o"
    // that the test right-clicks.
    Tree* tree_ = new Tree(
        this, {.row_id_prefix = "tree.",
               .fill_row =
                   [](Element& line, const TreeItem& item, bool) {
                       // The icon follows the expanded flag alone, not whether there are children:
                       // Outputs is not expanded and so gets the file icon.
                       line.add({icon(item.expanded ? Icon::FolderOpen : Icon::FileCode).muted(), text(item.label)});
                   },
               .menu =
                   [](const std::string&) {
                       return Menu{{"Rename…", Icon::Pencil},
                                   {.label = "Build", .disabled = true},
                                   kSeparator,
                                   {.label = "Delete", .icon = Icon::Trash, .danger = true}};
                   }});
};

// Shows one Gallery and switches the theme under it four times, so a component that took its
// colours just once, when built, would keep those of an earlier theme.
TEST(Gallery, EveryComponentFollowsAThemeChange) {
    // The name serves twice, as the text theme_name() must return and as the start of the
    // screenshot names. The background is the colour expected at both probes.
    const struct {
        ThemePalette palette;
        ThemePreference mode;
        std::string name;
        const char* background;
    } themes[] = {
        {ThemePalette::Nord, ThemePreference::Dark, "Nord", "#2e3440"},
        {ThemePalette::Solarized, ThemePreference::Light, "Solarized Light", "#fdf6e3"},
        {ThemePalette::Tarvelin, ThemePreference::Dark, "Tarvelin Dark", "#182322"},
        {ThemePalette::Tarvelin, ThemePreference::Light, "Tarvelin Light", "#ffffff"},
    };
    test::GuiDriver gui({1200, 720});
    gui.show(new Gallery);
    for (const auto& theme : themes) {
        apply_palette_and_mode(theme.palette, theme.mode);
        // The menu is open while the picture is taken, and choosing an entry then closes it. The
        // probes read that same picture, so their points have to stay clear of the menu.
        gui.right_click("tree.o");
        const QImage picture = gui.screenshot(theme.name);
        gui.choose("Rename…");
        const auto color_at = [&](int x, int y) {
            // Points are given in window units but the image is stored in device pixels: at a
            // ratio of 2, (260, 700) reads the pixel (520, 1400).
            return picture.pixelColor(QPoint(x, y) * picture.devicePixelRatio());
        };
        EXPECT_EQ(theme_name(), theme.name);
        EXPECT_EQ(color_at(260, 700), QColor(theme.background)) << "the window";
        EXPECT_EQ(color_at(200, 600), QColor(theme.background)) << "the editor";

        gui.click("select");
        gui.screenshot(theme.name + " select");
        // Closes the select's list, so that the dialog opens over the plain gallery.
        gui.press("Esc");

        // show() returns the dialog, so the error can be set at once and is there in the
        // screenshot below.
        Dialog::show(gui.window(), {.name = "new-file",
                                    .title = "New File in de",
                                    .input = {{.identity = {.label = "File Name"}}},
                                    .input_value = "messages.mf2",
                                    .hint = "The extension is added for you.",
                                    .cancel = {"Cancel"},
                                    .confirm = {"Create", {}, Icon::FilePlus}})
            ->show_error("A file of that name exists.");
        show_toast(gui.window(), Tone::Success, "Build finished", "Wrote 44 files for Storefront.");
        gui.press("Tab");
        gui.screenshot(theme.name + " dialog");
        gui.press("Esc");
        // The toast has to go before the next round. Left in place it would still be toast.0, this
        // click would then close the old one, and it would show in the next theme's pictures.
        gui.click("toast.0.close");
    }
}

} // namespace
} // namespace tarvelin::kit
