/*
 * Draws line icons from a table of SVG path data, in the colour and size asked for. paint_icon
 * finds the drawing, fills in the SVG template and keeps the rendered pixmap in Qt's global cache,
 * so that repeated painting can skip the SVG work. icon_named searches the same table by name. The
 * application icon has an SVG of its own but goes through the same render step.
 */
#include "gui/kit/icons.h"

#include <QIcon>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <algorithm>

namespace tarvelin::kit {
namespace {

/// An icon as SVG path data, with the outline that it shares with others.
struct Drawing {
    Icon icon;
    std::string_view name;
    const char* strokes;
    // Comes before the strokes in one path. The two are joined with nothing between, so the
    // strokes must start with a move command when there is an outline.
    const char* outline = "";
};

// A circle around (12, 12) with radius 9.5, so it spans 2.5 to 21.5. It takes two half arcs, since
// an SVG arc that ends where it starts draws nothing.
constexpr const char* kRing = "M2.5 12a9.5 9.5 0 1 0 19 0a9.5 9.5 0 1 0-19 0";
constexpr const char* kSheet = "M6.5 2.5H14L19.5 8v11.5a2 2 0 0 1-2 2h-11a2 2 0 0 1-2-2v-15a2 2 0 0 1 2-2z";

// paint_icon uses the entry it finds without checking, so an icon needs one before it can be
// painted. Both lookups take the first match.
constexpr Drawing kDrawings[] = {
    {Icon::ArrowLeft, "arrow-left", "M20 12H4.5M10.5 6l-6 6 6 6"},
    {Icon::ArrowRight, "arrow-right", "M4 12h15.5M13.5 6l6 6-6 6"},
    {Icon::ArrowUp, "arrow-up", "M12 20V4.5M6 10.5l6-6 6 6"},
    {Icon::BookOpen, "book-open",
     "M12 6.5C10 4.8 6.5 4.3 3 4.8v13.4c3.5-.5 7 0 9 1.8 2-1.8 5.5-2.3 9-1.8V4.8c-3.5-.5-7 0-9 1.7V20"},
    {Icon::Bot, "bot",
     "M7.5 8h9a4 4 0 0 1 4 4v4.5a4 4 0 0 1-4 4h-9a4 4 0 0 1-4-4V12a4 4 0 0 1 4-4zM12 8V4.5M12 3.5h.01M8.8 13v2.2M15.2 "
     "13v2.2"},
    {Icon::Boxes, "boxes", "M8 3.5h8v8H8zM3 11.5h9v9H3zM12 11.5h9v9h-9zM12 3.5v2.5M7.5 11.5V14M16.5 11.5V14"},
    {Icon::Check, "check", "M4.5 12.8l5 5L19.5 6.8"},
    {Icon::ChevronDown, "chevron-down", "M5.5 9l6.5 6.5L18.5 9"},
    {Icon::ChevronRight, "chevron-right", "M9 5.5l6.5 6.5L9 18.5"},
    {Icon::Circle, "circle", "", kRing},
    {Icon::CircleAlert, "circle-alert", "M12 7.5v5.2M12 16.4h.01", kRing},
    {Icon::CircleCheck, "circle-check", "M8 12.3l2.8 2.8L16 9.5", kRing},
    {Icon::CircleDot, "circle-dot", "M10.5 12a1.5 1.5 0 1 0 3 0a1.5 1.5 0 1 0-3 0", kRing},
    {Icon::CircleX, "circle-x", "M8.8 8.8l6.4 6.4M15.2 8.8l-6.4 6.4", kRing},
    {Icon::FileCode, "file-code", "M10 11.5L7.8 14l2.2 2.5M14 11.5l2.2 2.5-2.2 2.5", kSheet},
    {Icon::FileCog, "file-cog",
     "M9.8 14a2.2 2.2 0 1 0 4.4 0a2.2 2.2 0 1 0-4.4 0M12 10.3v1.2M12 16.5v1.2M8.8 12.15l1 .6M14.2 15.25l1 .6M8.8 "
     "15.85l1-.6M14.2 12.75l1-.6",
     kSheet},
    {Icon::FilePlus, "file-plus", "M12 10.5v6.5M8.75 13.75h6.5", kSheet},
    {Icon::Folder, "folder", "M3 6.5a2 2 0 0 1 2-2h4l2.5 3H19a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z"},
    {Icon::FolderOpen, "folder-open",
     "M3 18V6.5a2 2 0 0 1 2-2h3.5l2.5 3h6a2 2 0 0 1 2 2V11M3 18l3-7h16l-2.8 7.3a2 2 0 0 1-1.8 1.2H4.5A1.5 1.5 0 0 1 3 "
     "18z"},
    {Icon::Info, "info", "M12 11.3v5.2M12 7.6h.01", kRing},
    {Icon::KeyRound, "key-round",
     "M3 16a5 5 0 1 0 10 0a5 5 0 1 0-10 0M11.6 12.4L20.5 3.5M18.5 5.5l2.7 2.7M15.3 8.7l2.2 2.2"},
    {Icon::Languages, "languages",
     "M2.5 6h11M8 3.2V6M11.2 6c-.8 4-3.7 7-8 8.8M5.2 9.2c1 2 2.7 3.7 5 4.8M12.5 21l4.5-10.5L21.5 21M14 17.7h6"},
    {Icon::LoaderCircle, "loader-circle", "M12 3a9 9 0 1 0 9 9"},
    {Icon::Lock, "lock",
     "M6.5 10.5h11a2 2 0 0 1 2 2V19a2 2 0 0 1-2 2h-11a2 2 0 0 1-2-2v-6.5a2 2 0 0 1 2-2zM8 10.5V7a4 4 0 0 1 8 0v3.5M12 "
     "14.8v2"},
    {Icon::Pencil, "pencil", "M3.5 20.5l1-5L16 4a2.83 2.83 0 0 1 4 4L8.5 19.5zM14 6l4 4"},
    {Icon::Play, "play", "M7 4.5v15L19.5 12z"},
    {Icon::Plus, "plus", "M12 4.5v15M4.5 12h15"},
    {Icon::RefreshCw, "refresh-cw",
     "M4 10.5a8.2 8.2 0 0 1 15.3-2.5M20 3.5v5h-5M20 13.5A8.2 8.2 0 0 1 4.7 16M4 20.5v-5h5"},
    {Icon::Search, "search", "M3.5 10.5a7 7 0 1 0 14 0a7 7 0 1 0-14 0M15.6 15.6l5 5"},
    {Icon::Settings2, "settings-2",
     "M3.5 7.5h2M11.5 7.5h9M5.5 7.5a3 3 0 1 0 6 0a3 3 0 1 0-6 0M3.5 16.5h9M18.5 16.5h2M12.5 16.5a3 3 0 1 0 6 0a3 3 0 1 "
     "0-6 0"},
    {Icon::Square, "square", "M7 4h10a3 3 0 0 1 3 3v10a3 3 0 0 1-3 3H7a3 3 0 0 1-3-3V7a3 3 0 0 1 3-3z"},
    {Icon::Target, "target", "M7.5 12a4.5 4.5 0 1 0 9 0a4.5 4.5 0 1 0-9 0M12 12h.01", kRing},
    {Icon::Trash, "trash",
     "M3.5 6.5h17M9 6.5l.7-3h4.6l.7 3M5.5 6.5l.9 12.6a2 2 0 0 0 2 1.9h7.2a2 2 0 0 0 2-1.9l.9-12.6M10 11v5.5M14 11v5.5"},
    {Icon::TriangleAlert, "triangle-alert",
     "M10.4 4.3a1.85 1.85 0 0 1 3.2 0l7.9 13.5a1.8 1.8 0 0 1-1.6 2.7H4.1a1.8 1.8 0 0 1-1.6-2.7zM12 9.3v4.2M12 "
     "16.9h.01"},
    {Icon::X, "x", "M5.5 5.5l13 13M18.5 5.5l-13 13"},
};

// Round caps turn a stroke of length .01, as in "M12 7.6h.01", into a dot 1.9 units wide.
constexpr const char* kIconTemplate =
    "<svg viewBox='0 0 24 24'><path d='%1%2' fill='none' stroke='%3' stroke-opacity='%4' stroke-width='1.9' "
    "stroke-linecap='round' stroke-linejoin='round'/></svg>";

// The included text has to form string literals, since the semicolon after it ends this
// declaration.
constexpr const char* kApplicationIcon =
#include "application_icon.svg.inc"
    ;

QPixmap render(const QByteArray& svg, const QSize& pixels) {
    QPixmap pixmap(pixels);
    // The pixels of a new pixmap are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QSvgRenderer(svg).render(&painter);
    return pixmap;
}

} // namespace

std::optional<Icon> icon_named(std::string_view name) {
    const auto* found = std::ranges::find(kDrawings, name, &Drawing::name);
    return found == std::end(kDrawings) ? std::nullopt : std::optional(found->icon);
}

void paint_icon(QPainter& painter, Icon icon, const QRectF& bounds, const QColor& color) {
    // Counted in device pixels to stay sharp on dense screens: 14 px at a ratio of 2 renders 28.
    const QSize pixels = (bounds.size() * painter.device()->devicePixelRatio()).toSize();
    // The rgba value brings the opacity into the key along with the colour. Of the size only the
    // width is in it, so the bounds are expected to be square.
    const QString key = QString::asprintf("icon %d %d %x", static_cast<int>(icon), pixels.width(), color.rgba());
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        const Drawing& drawing = *std::ranges::find(kDrawings, icon, &Drawing::icon);
        // The colour's name is "#rrggbb" without alpha, which therefore goes in separately as the
        // stroke's opacity. One arg call takes all four pieces, so none of them is searched for
        // place markers.
        const QString svg = QString::fromLatin1(kIconTemplate)
                                .arg(QLatin1String(drawing.outline), QLatin1String(drawing.strokes), color.name(),
                                     QString::number(color.alphaF()));
        pixmap = render(svg.toLatin1(), pixels);
        QPixmapCache::insert(key, pixmap);
    }
    // Maps the device pixels back onto the logical bounds.
    painter.drawPixmap(bounds, pixmap, pixmap.rect());
}

QIcon application_icon() {
    QIcon icon;
    // Each size is rendered from the SVG itself rather than scaled from another pixmap.
    for (int size : {16, 32, 64, 128, 256})
        icon.addPixmap(render(kApplicationIcon, {size, size}));
    return icon;
}

} // namespace tarvelin::kit
