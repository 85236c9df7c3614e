/*
 * Turns compact strings of hex colours into the Theme that a palette and a light or dark side
 * select. load_theme picks one record of a constant table by arithmetic on the palette's number,
 * and read_theme deals that record's colours out to roles and syntax names. The strings carry no
 * labels, so position alone gives a colour its meaning: the order within a string has to match the
 * role or name lists in read_theme, and the order of records has to match ThemePalette. The
 * interface colours are read first because later steps look some of them up again.
 */
#include "gui/kit/palettes.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace tarvelin::kit {
namespace {

/// One theme as lists of "rrggbb" or "rrggbbaa" colours, in the orders that `read_theme` names.
struct ThemeRecord {
    // Views a literal, so the name copied into each Theme stays valid for the whole run.
    std::string_view name;
    // Eleven colours, Background to ActiveLine. The eighth, for example, becomes Primary.
    const char* interface;
    // Eleven colours for the names from "comment" to "type". Three further names are filled from
    // colours that are already set.
    const char* syntax;
    // Four colours: Danger, Success, Warning and Info.
    const char* signal;
    const char* controls = nullptr; ///< derived from the interface colours when absent
};

// clang-format off
constexpr ThemeRecord kThemes[] = {
    {"Tarvelin Light",
     "ffffff f2f7f4 f7faf8 e5f2ec d6e4dd 101c1b 546e68 0e7a5f ffffff 6ee7b74d cdece0",
     "6b857d 7c3aed 0369a1 0a614b b45309 b45309 7c3aed 0e7a5f b45309 0369a1 0f766e",
     "dc2626 0e7a5f b45309 0284c7",
     "0e7a5f 0a614b 084d3c ffffff f2f7f4 e8f1ec ffffff dcf4ea c2d7cd"},
    {"Tarvelin Dark",
     "182322 131d1c 141e1d 1f2e2c 243734 ecfdf5 8faea5 6ee7b7 101c1b 2f6f5b66 2b4742",
     "5d7c73 a78bfa 7dd3fc 6ee7b7 fbbf24 fbbf24 a78bfa 6ee7b7 fbbf24 7dd3fc 7dd3fc",
     "f87171 6ee7b7 fbbf24 7dd3fc",
     "0e7a5f 159474 0a614b ffffff 131d1c 101a19 1a2826 1e3530 2a403b"},
    {"Tokyo Night Day",
     "e1e2e7 d5d6db e9e9ec c4c8da b4b5b9 3760bf 6172b0 2e7de9 ffffff 99a7df66 b8c0d8",
     "848cb5 9854f1 2e7de9 587539 b15c00 b15c00 007197 118c74 f52a65 2e7de9 188092",
     "f52a65 587539 8c6c3e 2e7de9"},
    {"Tokyo Night",
     "1a1b26 16161e 1f2335 292e42 3b4261 c0caf5 737aa2 7aa2f7 1a1b26 33467c80 343b59",
     "565f89 bb9af7 7aa2f7 9ece6a ff9e64 ff9e64 7dcfff 73daca f7768e 7aa2f7 2ac3de",
     "f7768e 9ece6a e0af68 7aa2f7"},
    {"Catppuccin Latte",
     "eff1f5 e6e9ef dce0e8 ccd0da bcc0cc 4c4f69 6c6f85 1e66f5 ffffff acb0be66 c9d0df",
     "8c8fa1 8839ef 1e66f5 40a02b fe640b fe640b df8e1d 04a5e5 d20f39 1e66f5 179299",
     "d20f39 40a02b df8e1d 1e66f5"},
    {"Catppuccin Mocha",
     "1e1e2e 181825 24273a 313244 45475a cdd6f4 9399b2 89b4fa 1e1e2e 585b7080 3b3d57",
     "6c7086 cba6f7 89b4fa a6e3a1 fab387 fab387 f9e2af 89dceb f38ba8 89b4fa 94e2d5",
     "f38ba8 a6e3a1 f9e2af 89b4fa"},
    {"One Light",
     "fafafa f0f0f0 eaeaeb dbdbdc d0d0d1 383a42 696c77 4078f2 ffffff bfceff66 d6dae2",
     "a0a1a7 a626a4 4078f2 50a14f 986801 986801 c18401 e45649 e45649 4078f2 0184bc",
     "e45649 50a14f c18401 4078f2"},
    {"One Dark",
     "282c34 21252b 2c313c 353b45 3e4451 abb2bf 7f848e 61afef 21252b 3e445199 424959",
     "5c6370 c678dd 61afef 98c379 d19a66 d19a66 e5c07b e06c75 e06c75 61afef 56b6c2",
     "e06c75 98c379 e5c07b 61afef"},
    {"GitHub Light",
     "ffffff f6f8fa f3f4f6 eaeef2 d0d7de 1f2328 656d76 0969da ffffff 54aeff4d d7e3f0",
     "6e7781 cf222e 8250df 0a3069 0550ae 0550ae 0550ae 0550ae 953800 116329 8250df",
     "cf222e 1a7f37 9a6700 0969da"},
    {"GitHub Dark Dimmed",
     "22272e 1c2128 2d333b 373e47 444c56 adbac7 768390 539bf5 1c2128 316dca66 3d4756",
     "768390 f47067 dcbdfb 96d0ff 6cb6ff 6cb6ff 6cb6ff 6cb6ff f69d50 8ddb8c dcbdfb",
     "f47067 57ab5a c69026 539bf5"},
    {"Solarized Light",
     "fdf6e3 eee8d5 eee8d5 e4ddc8 d3cbb7 586e75 839496 268bd2 fdf6e3 268bd233 dad0b6",
     "93a1a1 859900 268bd2 2aa198 d33682 cb4b16 b58900 268bd2 cb4b16 268bd2 b58900",
     "dc322f 859900 b58900 268bd2"},
    {"Solarized Dark",
     "002b36 073642 073642 0c4654 1c5463 93a1a1 657b83 268bd2 fdf6e3 268bd24d 135566",
     "586e75 859900 268bd2 2aa198 d33682 cb4b16 b58900 268bd2 cb4b16 268bd2 b58900",
     "dc322f 859900 b58900 268bd2"},
    {"Gruvbox Light",
     "fbf1c7 f2e5bc ebdbb2 d5c4a1 bdae93 3c3836 665c54 076678 fbf1c7 d5c4a180 dcc892",
     "928374 9d0006 79740e 79740e 8f3f71 8f3f71 b57614 076678 af3a03 427b58 b57614",
     "9d0006 79740e b57614 076678"},
    {"Gruvbox Dark",
     "282828 1d2021 32302f 3c3836 504945 ebdbb2 a89984 83a598 1d2021 50494599 4a4440",
     "928374 fb4934 b8bb26 b8bb26 d3869b d3869b fabd2f 83a598 fe8019 8ec07c fabd2f",
     "fb4934 b8bb26 fabd2f 83a598"},
    {"Rosé Pine Dawn",
     "faf4ed fffaf3 f2e9e1 dfdad9 cecacd 575279 797593 907aa9 faf4ed dfdad980 decbbe",
     "9893a5 286983 d7827e ea9d34 907aa9 b4637a 56949f 56949f b4637a 286983 907aa9",
     "b4637a 56949f ea9d34 286983"},
    {"Rosé Pine",
     "191724 1f1d2e 26233a 312e49 403d52 e0def4 908caa c4a7e7 191724 403d5280 3a3558",
     "6e6a86 31748f ebbcba f6c177 c4a7e7 eb6f92 9ccfd8 9ccfd8 eb6f92 31748f c4a7e7",
     "eb6f92 9ccfd8 f6c177 31748f"},
    {"Nord Light",
     "eceff4 e5e9f0 e5e9f0 d8dee9 c8d0e0 2e3440 4c566a 5e81ac eceff4 88c0d04d c7d3e3",
     "7b88a1 5e81ac 4c7899 4f7a44 8f5f86 b55a3c 9e7a2b 3c7c7b a54242 5e81ac 3c7c7b",
     "bf616a 4f7a44 9e7a2b 5e81ac"},
    {"Nord",
     "2e3440 272c36 3b4252 434c5e 4c566a eceff4 9aa5b9 88c0d0 2e3440 4c566a80 4c566a",
     "616e88 81a1c1 88c0d0 a3be8c b48ead d08770 ebcb8b 8fbcbb bf616a 81a1c1 8fbcbb",
     "bf616a a3be8c ebcb8b 88c0d0"},
    {"Ayu Light",
     "f8f9fa f0f1f2 eef0f2 e3e6ea d4d8dd 5c6166 8a9199 399ee6 ffffff 399ee633 d4dae2",
     "abb0b6 fa8d3e f2ae49 86b300 a37acc ed9366 399ee6 55b4d4 f07171 55b4d4 a37acc",
     "f07171 86b300 f2ae49 399ee6"},
    {"Ayu Mirage",
     "1f2430 191e2a 242936 2d3343 384152 cbccc6 707a8c 73d0ff 1f2430 33415e80 3a4359",
     "5c6773 ffa759 ffd580 bae67e ffcc66 f28779 73d0ff 5ccfe6 f28779 5ccfe6 d4bfff",
     "f28779 bae67e ffcc66 73d0ff"},
    {"Everforest Light",
     "fdf6e3 f4f0d9 efebd4 e6e2cc d5d0ba 5c6a72 829181 8da101 fdf6e3 eaedc8 dcd4b0",
     "939f91 f85552 8da101 8da101 df69ba f57d26 dfa000 3a94c5 f85552 35a77c dfa000",
     "f85552 8da101 dfa000 3a94c5"},
    {"Everforest Dark",
     "2d353b 232a2e 343f44 3d484d 4f585e d3c6aa 859289 a7c080 232a2e 543a4880 48585e",
     "859289 e67e80 a7c080 a7c080 d699b6 e69875 dbbc7f 7fbbb3 e67e80 83c092 dbbc7f",
     "e67e80 a7c080 dbbc7f 7fbbb3"},
};
// clang-format on

std::vector<QColor> read_colors(const char* list) {
    // The result keeps the order of the string, with one entry for each part between single
    // spaces. A doubled space would add an entry and shift all colours after it.
    std::vector<QColor> colors;
    // The digits from the seventh on are the alpha and move to the front: "6ee7b74d" becomes
    // "#4d6ee7b7". For a six-digit colour that part is empty, so "0e7a5f" becomes "#0e7a5f" and is
    // opaque.
    for (const QString& hex : QString::fromLatin1(list).split(u' '))
        colors.emplace_back(u'#' + hex.mid(6) + hex.left(6)); // Qt wants the alpha first
    return colors;
}

// The dark flag comes from the caller and is not checked against the record. A role that no step
// below assigns would keep an invalid QColor.
Theme read_theme(const ThemeRecord& record, bool dark) {
    using enum Role;
    // The colours start out invalid and the syntax map empty; the steps below fill both.
    Theme theme{.name = record.name, .dark = dark};
    // Pairs colours with roles by position. The roles set the length of the loop, so a list needs
    // at least as many colours as there are roles; surplus colours would be ignored.
    const auto assign = [&](const std::vector<QColor>& colors, std::initializer_list<Role> roles) {
        auto color = colors.begin();
        for (Role role : roles)
            theme.colors[static_cast<std::size_t>(role)] = *color++;
    };
    // Has to come before the controls and the "operator" colour, which read these roles back from
    // the theme.
    assign(read_colors(record.interface), {Background, Sidebar, Secondary, Accent, Border, Foreground, Muted, Primary,
                                           OnPrimary, Selection, ActiveLine});
    assign(read_colors(record.signal), {Danger, Success, Warning, Info});
    // Shade is black in all themes, so no record lists it.
    assign({Qt::black}, {Shade});
    // Records without control colours borrow interface ones: the three button states all become
    // Primary, ActiveRow becomes Selection and InputBorder becomes Border. A record that has its
    // own list must give all nine, in the order of the roles below.
    assign(record.controls
               ? read_colors(record.controls)
               : std::vector{theme[Primary], theme[Primary], theme[Primary], theme[OnPrimary], theme[Secondary],
                             theme[Secondary], theme[Secondary], theme[Selection], theme[Border]},
           {Button, ButtonHover, ButtonPressed, OnButton, TitleBar, SegmentTrack, Popover, ActiveRow, InputBorder});

    // Kept in a local because the iterator below points into it.
    const std::vector<QColor> syntax = read_colors(record.syntax);
    auto color = syntax.begin();
    // The names run in step with the colours, so a new name in the middle needs a new colour at
    // the same place in every record. The map's keys are views, which is sound here because they
    // view string literals.
    for (const char* name : {"comment", "keyword", "function", "string", "number", "boolean", "attribute", "property",
                             "variable", "tag", "type"})
        theme.syntax[name] = *color++;
    // These aliases follow the loop because looking up a name that is not there yet would insert
    // an invalid colour and copy that.
    theme.syntax["constant"] = theme.syntax["boolean"];
    theme.syntax["constructor"] = theme.syntax["type"];
    theme.syntax["operator"] = theme[Muted];
    return theme;
}

} // namespace

// Each palette owns two neighbouring records, light before dark. The palette numbered 3 reads
// record 6 for its light side and 7 for its dark one, so a new pair must stand in the table where
// its enumerator stands in ThemePalette.
Theme load_theme(ThemePalette palette, bool dark) {
    return read_theme(kThemes[2 * static_cast<std::size_t>(palette) + (dark ? 1 : 0)], dark);
}

} // namespace tarvelin::kit
