/*
 * Draws a laid-out tree of nodes and works out which region differs between two such trees.
 * Painting goes down recursively, with each node handing its text colour to its children as ink
 * and its opacity through the painter. For comparison, a tree is flattened into a parents-first
 * list holding a hash of each node's look and the area it may paint, and two lists are then walked
 * in step. Both halves have to agree: whatever painting reads or draws outside the bounds must
 * show up in the hash or the reach.
 */
#include "gui/kit/paint.h"

#include "gui/kit/layout.h"
#include "gui/kit/tab_stop.h"

#include <QPainter>
#include <QPainterPath>
#include <QTime>

#include <algorithm>

namespace tarvelin::kit {
namespace {

// The outermost ring lies 9.5 px out, its pen adds 0.5 and the drop 4, so the shadow ends 14 px
// below the node, but only 10 px beside it.
constexpr int kShadowReach = 14;
constexpr int kShadowDrop = 4;
constexpr double kDisabledOpacity = 0.45;

/// The node's outline, moved inwards by `inset`.
QPainterPath outline(const Node& node, double inset) {
    const QRectF box = QRectF(node.bounds).adjusted(inset, inset, -inset, -inset);
    // The radius shrinks or grows with the inset so that nested outlines stay parallel: 8 becomes
    // 7.5 for a border and 9 for a focus ring. It is capped at half the shorter side and does not
    // go below 0.
    const double radius = std::max(0.0, std::min({node.radius - inset, box.width() / 2, box.height() / 2}));
    QPainterPath path;
    // Corners are added clockwise from the top left; Qt counts angles counterclockwise, hence the
    // sweep of -90. A corner is round only if both its sides are in `rounded_sides`, otherwise its
    // span is 0 and the path runs straight to the point.
    const auto corner = [&](int sides, QPointF point, int start_angle) {
        const double span = (node.rounded_sides & sides) == sides ? 2 * radius : 0;
        const QRectF arc(point.x() - (sides & Right ? span : 0), point.y() - (sides & Bottom ? span : 0), span, span);
        // The path starts on the left edge where the first arc begins, one radius below the
        // corner, or at the corner itself if it is square.
        if (path.elementCount() == 0)
            path.moveTo(point.x(), point.y() + span / 2);
        if (span > 0)
            path.arcTo(arc, start_angle, -90);
        else
            path.lineTo(point);
    };
    corner(Top | Left, box.topLeft(), 180);
    corner(Top | Right, box.topRight(), 90);
    corner(Bottom | Right, box.bottomRight(), 0);
    corner(Bottom | Left, box.bottomLeft(), 270);
    path.closeSubpath();
    return path;
}

void paint_shadow(QPainter& painter, const Node& node) {
    const double strength = theme_is_dark() ? 0.22 : 0.09;
    // One-pixel rings from 4 px inside the outline outwards, all moved down by the drop.
    // `nearness` falls from 1 to 1/14 and is squared, so the shadow fades fast at first and softly
    // at its end.
    for (int ring = -kShadowDrop; ring < kShadowReach - kShadowDrop; ++ring) {
        const double nearness = 1 - static_cast<double>(ring + kShadowDrop) / kShadowReach;
        painter.strokePath(outline(node, -ring - 0.5).translated(0, kShadowDrop),
                           alpha(Role::Shade, strength * nearness * nearness * 1.6).resolve());
    }
}

void paint_fill(QPainter& painter, const Node& node, Color color) {
    if (node.radius > 0)
        painter.fillPath(outline(node, 0), color.resolve());
    else
        painter.fillRect(node.bounds, color.resolve());
}

void paint_border(QPainter& painter, const Node& node, Color color) {
    const auto open = [&](Sides side) { return node.border_sides & side ? 0 : 1; };
    if (node.border_sides == AllSides)
        return painter.strokePath(outline(node, 0.5), color.resolve());

    // The open sides of the outline are pushed beyond the clip.
    Node stretched;
    // With only a bottom border, the left, top and right edges move out by 1 px, so their lines
    // fall just outside `node.bounds` and the clip removes them.
    stretched.bounds = node.bounds + QMargins(open(Left), open(Top), open(Right), open(Bottom));
    stretched.radius = node.radius;
    stretched.rounded_sides = node.rounded_sides;
    painter.save();
    painter.setClipRect(node.bounds, Qt::IntersectClip);
    painter.strokePath(outline(stretched, 0.5), QPen(color.resolve(), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.restore();
}

void paint_line(QPainter& painter, Node& node, const QRect& area) {
    const QFontMetricsF metrics(node.font);
    const double width = metrics.horizontalAdvance(node.text);
    // Text wider than the area starts at its left edge, centred or not, and is cut with an
    // ellipsis.
    const double left = area.left() + (node.centered ? std::max(0.0, area.width() - width) / 2 : 0);
    painter.setFont(node.font);
    // Like a paragraph, a line takes its reading order from its text, so the words and placeholders of an Arabic line
    // stay in their order; unlike a paragraph, it keeps its place at the start, beside the elements of its row.
    const Qt::LayoutDirection direction = painter.layoutDirection();
    painter.setLayoutDirection(node.text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // Centres the capitals rather than the full line height: in an area 20 high with capitals of
    // 10, the baseline is at 15 and they fill 5 to 15.
    painter.drawText(QPointF(left, area.top() + qRound((area.height() + metrics.capHeight()) / 2)),
                     width > area.width() ? metrics.elidedText(node.text, Qt::ElideRight, area.width()) : node.text);
    painter.setLayoutDirection(direction);
}

void paint_spinner(QPainter& painter, const QRectF& area, Color ink) {
    constexpr int kTurnMs = 900;
    constexpr int kFullTurn = 360 * 16;
    const double stroke = area.width() / 8;
    const QRectF ring = area.adjusted(stroke, stroke, -stroke, -stroke);
    painter.setPen(QPen(alpha(ink, 0.2).resolve(), stroke));
    painter.drawEllipse(ring);
    painter.setPen(QPen(ink.resolve(), stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arcs in sixteenths of a degree, counterclockwise, so the minus turns it
    // clockwise: 225 ms into a turn gives -1440, a quarter turn. Taking the angle from the clock
    // needs no stored state and keeps all spinners in step.
    painter.drawArc(ring, -(QTime::currentTime().msecsSinceStartOfDay() % kTurnMs) * kFullTurn / kTurnMs,
                    kFullTurn / 3);
}

void paint_content(PaintPass& pass, Node& node, Color ink) {
    QPainter& painter = pass.painter;
    const QRect area = content_bounds(node);
    // On a dimmed fill, a dimmed label would all but vanish.
    if (node.children.empty() && (ink.role == Role::OnButton || ink.role == Role::OnPrimary))
        painter.setOpacity(std::min(1.0, 2 * painter.opacity()));
    switch (node.kind) {
    case Node::Kind::Text: painter.setPen(ink.resolve()); return paint_line(painter, node, area);
    case Node::Kind::Paragraph:
        painter.setPen(ink.resolve());
        return wrapped_lines(node, area.width()).draw(&painter, area.topLeft());
    case Node::Kind::Icon: return paint_icon(painter, node.icon, area, ink.resolve());
    case Node::Kind::Picture: return node.picture.paint(&painter, area);
    // The arc moves with the clock while the node stays the same, which a comparison of looks
    // cannot notice, so the pass records the area.
    case Node::Kind::Spinner: pass.animated += area; return paint_spinner(painter, area, ink);
    default:
        for (const Element& child : node.children)
            paint(pass, child.node(), ink);
    }
}

std::size_t look_of(const Node& node) {
    // Anything new that painting reads from a node has to be hashed here too, or a change to it
    // alone would not be repainted. Position and size are left out, as `add_changes` compares the
    // reach.
    std::size_t look = qHashMulti(0, static_cast<int>(node.kind), node.text, static_cast<int>(node.icon),
                                  node.picture.cacheKey(), node.font, node.line_height, node.centered);
    look = qHashMulti(look, node.padding.left(), node.padding.top(), node.padding.right(), node.padding.bottom(),
                      node.border_sides, node.radius, node.rounded_sides, node.opacity, node.shadow);
    look = qHashMulti(look, node.enabled, node.disabled, node.tab_stop.isNull());
    for (const std::optional<Color>& color :
         {node.fill, node.border, node.color, node.hover_fill, node.hover_border, node.hover_color, node.pressed_fill})
        look = qHashMulti(look, color.has_value(), color ? static_cast<int>(color->role) : -1,
                          color ? color->opacity : 0.0);
    return look;
}

void add_painted(std::vector<PaintedNode>& list, const Node& node) {
    // An index rather than a reference, because the recursion appends to the list and may move its
    // storage.
    const std::size_t at = list.size();
    list.push_back({painted_reach(node), painted_reach(node), look_of(node), node.children.size()});
    for (const Element& child : node.children)
        add_painted(list, child.node());
    // A child's `size` counts its whole subtree, so adding it leads to the next sibling. For a
    // parent with A, holding A1, and B, the list is parent, A, A1, B with sizes 4, 2, 1, 1, and
    // the loop visits 1 and 3.
    for (std::size_t inside = at + 1; inside < list.size(); inside += list[inside].size)
        list[at].whole |= list[inside].whole;
    list[at].size = list.size() - at;
}

/// Adds to `changed` where the node at `before[0]` and the one at `after[0]` paint differently.
void add_changes(QRegion& changed, std::span<const PaintedNode> before, std::span<const PaintedNode> after) {
    const PaintedNode& was = before.front();
    const PaintedNode& is = after.front();
    if (was.look != is.look || was.reach != is.reach) {
        // Colour and opacity pass down to the children, so the old and new areas of the whole
        // subtree are taken and nothing below needs comparing.
        changed += was.whole;
        changed += is.whole;
        return;
    }
    // Children are paired from the first: those past the end of the other list went or came.
    std::size_t old_child = 1;
    std::size_t new_child = 1;
    for (std::size_t child = 0; child < std::max(was.children, is.children); ++child) {
        if (child >= is.children)
            changed += before[old_child].whole;
        else if (child >= was.children)
            changed += after[new_child].whole;
        else
            add_changes(changed, before.subspan(old_child), after.subspan(new_child));
        // Each list advances by its own subtree size, since paired children may hold different
        // numbers of nodes.
        old_child += child < was.children ? before[old_child].size : 0;
        new_child += child < is.children ? after[new_child].size : 0;
    }
}

} // namespace

QRect painted_reach(const Node& node) {
    // A focus ring reaches two pixels out, a shadow further.
    const int reach = node.shadow ? kShadowReach : 2;
    return node.bounds + QMargins(reach, reach, reach, reach);
}

std::vector<PaintedNode> painted_nodes(const Node& root) {
    std::vector<PaintedNode> list;
    add_painted(list, root);
    return list;
}

QRegion painted_changes(std::span<const PaintedNode> before, std::span<const PaintedNode> after) {
    QRegion changed;
    // With one list empty, the other tree's whole area has come or gone; with both empty, nothing
    // changed.
    if (before.empty() || after.empty()) {
        for (const std::span<const PaintedNode> list : {before, after})
            if (!list.empty())
                changed += list.front().whole;
        return changed;
    }
    add_changes(changed, before, after);
    return changed;
}

void paint(PaintPass& pass, Node& node, Color ink) {
    // The margin is the shadow's for each node, with or without one. A node that is skipped takes
    // its children with it.
    if (!pass.dirty.intersects(node.bounds + QMargins(kShadowReach, kShadowReach, kShadowReach, kShadowReach)))
        return;
    QPainter& painter = pass.painter;
    const bool hovered = node.enabled && std::ranges::count(pass.hovered, &node) > 0;
    const auto current = [&](const std::optional<Color>& usual, const std::optional<Color>& on_hover) {
        return hovered && on_hover ? on_hover : usual;
    };

    const double outer_opacity = painter.opacity();
    // Opacities multiply on the way down: 0.5 inside 0.5 paints at 0.25.
    painter.setOpacity(outer_opacity * node.opacity * (node.disabled ? kDisabledOpacity : 1));
    if (node.shadow)
        paint_shadow(painter, node);
    const bool pressed = pass.pressed == &node && node.pressed_fill;
    // A pressed fill wins over the hover fill, which in turn wins over the usual one.
    if (const auto fill = pressed ? node.pressed_fill : current(node.fill, node.hover_fill))
        paint_fill(painter, node, *fill);
    paint_content(pass, node, current(node.color, node.hover_color).value_or(ink));
    if (const auto border = current(node.border, node.hover_border))
        paint_border(painter, node, *border);
    // Drawn last, over fill and border. A 2 px pen centred 1 px outside the bounds ends 2 px out,
    // which is the reach `painted_reach` allows for.
    if (node.tab_stop && static_cast<const TabStop*>(node.tab_stop.data())->shows_focus())
        painter.strokePath(outline(node, -1), QPen(alpha(Role::Primary, 0.7).resolve(), 2));
    painter.setOpacity(outer_opacity);
}

} // namespace tarvelin::kit
