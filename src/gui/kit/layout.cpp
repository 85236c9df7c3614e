/*
 * Computes where the elements of a tree go, in two directions: sizes are measured from the
 * children up, then bounds are handed from the parent down. `prepare` must run first, because
 * measuring relies on the fonts and line heights it sets and on empty elements being gone. Widths
 * are settled before heights, since the height of wrapped text follows from its width. Rows and
 * columns share one scheme that deals out spare length and takes back excess. Measured sizes are
 * kept in the nodes, so `forget_measures` has to run when an embedded widget may have changed its
 * size.
 */
#include "gui/kit/layout.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QtMath>

#include <algorithm>
#include <numeric>
#include <span>

namespace tarvelin::kit {
namespace {

using Kind = Node::Kind;
using Line = std::span<const Element>;

constexpr double kLineSpacing = 1.45;

/// One child's claim on its parent's length.
struct Share {
    // Starts as the wanted length and ends as the assigned one; `distribute` changes it in place.
    int size;
    int min;
    int max;
    // The weight when spare room is dealt out. Zero means that the share takes none.
    double grow;
};

int total(const std::vector<Share>& shares) {
    return std::accumulate(shares.begin(), shares.end(), 0, [](int sum, const Share& s) { return sum + s.size; });
}

/// Deals `room` out to the growing shares by weight. One that hits a bound keeps it, and the rest share again.
void expand(std::vector<Share>& shares, int room) {
    std::vector<Share*> open;
    for (Share& share : shares)
        if (share.grow > 0)
            open.push_back(&share);
    // Counts only the shares still open, so the weights of the rest adjust as shares are settled
    // or served.
    const auto weight = [&] {
        return std::accumulate(open.begin(), open.end(), 0.0, [](double sum, Share* s) { return sum + s->grow; });
    };
    for (auto next = open.begin(); next != open.end();) {
        Share& share = **next;
        const int wanted = share.size + qRound(room * share.grow / weight());
        // The minimum wins over the maximum if the two contradict each other. This also lifts a
        // share to its minimum when there is no room at all.
        const int allowed = std::max(share.min, std::min(wanted, share.max));
        if (wanted == allowed) {
            ++next;
            continue;
        }
        // Example: two shares of weight 1 and size 0 divide 300, and the first has a minimum of
        // 200. It wants 150, gets 200, and leaves 100 for the second.
        room = std::max(0, room - (allowed - share.size));
        share.size = allowed;
        open.erase(next);
        // Less or more room is left now, so shares that fitted before must be checked again from
        // the start.
        next = open.begin();
    }
    // Dealing from what is left loses no pixel to rounding: 100 among three equal shares gives 33,
    // 34 and 33.
    for (; !open.empty(); open.pop_back()) {
        const int extra = qRound(room * open.back()->grow / weight());
        open.back()->size += extra;
        room -= extra;
    }
}

/// Takes what is too much from the growing or from the other shares, by how much each can spare.
void shrink(std::vector<Share>& shares, int length, bool growing) {
    const auto spare = [&](const Share& s) { return (s.grow > 0) == growing ? std::max(0, s.size - s.min) : 0; };
    // Wide integers, because an excess is multiplied by a spare length below.
    qint64 all_spare = 0;
    for (const Share& share : shares)
        all_spare += spare(share);
    // Capped at what can be spared, so no share falls below its minimum. With nothing to spare the
    // excess is not positive, and the loop with its division is skipped.
    qint64 excess = std::min<qint64>(total(shares) - length, all_spare);
    for (auto share = shares.begin(); share != shares.end() && excess > 0; ++share) {
        // The proportion is taken anew from what remains, so the last share that can spare
        // something covers the rounding. An excess of 10 over spares of 30 and 10 takes 7, then 3.
        const qint64 taken = excess * spare(*share) / all_spare;
        // Must come before the size changes, since `spare` is computed from it.
        all_spare -= spare(*share);
        excess -= taken;
        share->size -= static_cast<int>(taken);
    }
}

// Growing shares give way first, and the others only when that is not enough. If the minimums
// together exceed `length`, the sum stays above it and the children overflow.
void distribute(std::vector<Share>& shares, int length) {
    expand(shares, std::max(0, length - total(shares)));
    shrink(shares, length, true);
    shrink(shares, length, false);
}

int bounded(const Extent& extent, int size) {
    // A fixed size overrides both bounds, and the minimum overrides the maximum.
    return extent.fixed.value_or(std::max(extent.min, std::min(size, extent.max)));
}

int gaps(const Node& parent, std::size_t count) {
    // The count is unsigned, so zero needs its own case before one is subtracted.
    return count == 0 ? 0 : parent.gap * static_cast<int>(count - 1);
}

QMargins insets(const Node& node) {
    // A border takes one pixel on the sides where it is drawn, on top of the padding.
    const auto line = [&](Sides side) { return node.border && (node.border_sides & side) ? 1 : 0; };
    return node.padding + QMargins(line(Left), line(Top), line(Right), line(Bottom));
}

QSize inset_size(const Node& node) {
    return QSize(0, 0).grownBy(insets(node));
}

bool widget_expands(const Node& node, Qt::Orientation direction) {
    return node.widget && node.widget->sizePolicy().expandingDirections().testFlag(direction);
}

double growth(const Node& node, Qt::Orientation direction) {
    if ((direction == Qt::Horizontal ? node.width : node.height).fixed)
        return 0;
    // An embedded widget whose policy expands grows with weight 1 unless the node names a weight
    // of its own.
    return node.grow > 0 ? node.grow : widget_expands(node, direction) ? 1 : 0;
}

/// Whether it scrolls, and so can do with any height.
bool scrolls(const Node& node) {
    return widget_expands(node, Qt::Vertical) ||
           (node.widget && node.widget->sizePolicy().verticalPolicy() == QSizePolicy::Maximum);
}

/// The sum of `measure` over the children, with gaps, when they follow each other; else the largest.
template <typename Measure>
int combine(const Node& node, bool in_sequence, Measure measure) {
    // Gaps count only between children in sequence. Side by side across the measured direction,
    // the largest child decides.
    int result = in_sequence ? gaps(node, node.children.size()) : 0;
    for (const Element& child : node.children)
        result = in_sequence ? result + measure(child.node()) : std::max(result, measure(child.node()));
    return result;
}

int text_width(const Node& node) {
    const QFontMetricsF metrics(node.font);
    double widest = 0;
    for (const QString& line : node.text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return qCeil(widest);
}

int least_width(Node& node) {
    if (!node.measures.least_width) {
        // A row needs room for its children next to each other, other kinds only for the widest
        // one. Text has no children and so can shrink to its insets or its minimum.
        const int content = combine(node, node.kind == Kind::Row, least_width) + inset_size(node).width();
        node.measures.least_width = node.rigid ? natural_width(node) : bounded(node.width, content);
    }
    return *node.measures.least_width;
}

std::vector<Share> row_shares(const Node& parent, Line line, int width) {
    std::vector<Share> shares;
    for (const Element& element : line) {
        Node& child = element.node();
        const double grow = growth(child, Qt::Horizontal);
        // Growing children start from zero, so the width is divided by weight and not by content;
        // their least width still holds.
        shares.push_back({grow > 0 ? 0 : natural_width(child), least_width(child), child.width.max, grow});
    }
    distribute(shares, width - gaps(parent, line.size()));
    return shares;
}

int line_height(const Node& parent, Line line, int width) {
    const std::vector<Share> shares = row_shares(parent, line, width);
    int tallest = 0;
    for (std::size_t i = 0; i < line.size(); ++i)
        tallest = std::max(tallest, height_at(line[i].node(), shares[i].size));
    return tallest;
}

int flow_width(const Element& element) {
    Node& child = element.node();
    // A growing child will be stretched anyway, so it claims only its least width when lines are
    // filled.
    return growth(child, Qt::Horizontal) > 0 ? least_width(child) : natural_width(child);
}

/// The children in as few lines as fit, as even as fit: six tiles where five fit go three and three, rather than
/// five and one stretched across the whole width.
std::vector<Line> flow_lines(const Node& node, int width) {
    std::vector<Line> lines;
    int used = 0;
    for (const Element& element : node.children) {
        const int wanted = flow_width(element);
        // `used` already includes the gap after the previous child. A child wider than the whole
        // width gets a line to itself.
        if (lines.empty() || used + wanted > width) {
            lines.emplace_back(&element, 0);
            used = 0;
        }
        lines.back() = Line(lines.back().data(), lines.back().size() + 1);
        used += wanted + node.gap;
    }
    if (lines.size() < 2)
        return lines;
    const std::size_t count = node.children.size();
    // Rounded up: six children on two lines make three per line, seven make four and three.
    const std::size_t per_line = (count + lines.size() - 1) / lines.size();
    std::vector<Line> even;
    for (std::size_t first = 0; first < count; first += per_line) {
        const Line line(node.children.data() + first, std::min(per_line, count - first));
        // Starts one gap below zero, because the loop adds a gap for the first child as well.
        int needed = -node.gap;
        for (const Element& element : line)
            needed += flow_width(element) + node.gap;
        // Children of unequal width may not fit when dealt out evenly; the lines filled greedily
        // are kept then.
        if (needed > width)
            return lines;
        even.push_back(line);
    }
    return even.size() == lines.size() ? even : lines;
}

Align cross_alignment(const Node& parent, const Node& child) {
    const Align usual = parent.kind == Kind::Column ? Align::Stretch : Align::Center;
    // The child's own wish comes first, then stretching for what scrolls, then the parent's
    // setting, then the usual alignment of its kind.
    const Align alignment = child.self.value_or(scrolls(child) ? Align::Stretch : parent.align.value_or(usual));
    // A rigid element, such as a button or tag, is not pulled across a column unless it asks for it.
    const bool hugs = child.rigid && !child.self && parent.kind == Kind::Column;
    return hugs && alignment == Align::Stretch ? Align::Start : alignment;
}

int width_in_column(const Node& parent, Node& child, int width) {
    const bool stretched = cross_alignment(parent, child) == Align::Stretch;
    // A child that is not stretched takes its natural width, cut to the column. Its own minimum
    // may still make it wider than the column.
    return bounded(child.width, stretched ? width : std::min(natural_width(child), width));
}

// The height below which a node cannot be squeezed when its parent runs short. Only what scrolls
// or grows can give way, so rows and columns look for it in their children, and other kinds keep
// their full height.
int least_height(Node& node, int width) {
    if (scrolls(node))
        return node.height.min;
    if (node.height.fixed || (node.kind != Kind::Column && node.kind != Kind::Row))
        return height_at(node, width);
    const int inner = width - inset_size(node).width();
    int content = 0;
    if (node.kind == Kind::Row) {
        const std::vector<Share> shares = row_shares(node, node.children, inner);
        for (std::size_t i = 0; i < shares.size(); ++i)
            content = std::max(content, least_height(node.children[i].node(), shares[i].size));
    } else {
        content = combine(node, true, [&](Node& child) {
            return child.grow > 0 ? child.height.min : least_height(child, width_in_column(node, child, inner));
        });
    }
    return bounded(node.height, content + inset_size(node).height());
}

// `width` is the room inside border and padding, which `height_at` has already taken off.
int content_height(Node& node, int width) {
    switch (node.kind) {
    case Kind::Text: return node.line_height;
    case Kind::Paragraph: return node.line_height * std::max(1, wrapped_lines(node, width).lineCount());
    case Kind::Row: return line_height(node, node.children, width);
    case Kind::Column:
        return combine(node, true, [&](Node& child) { return height_at(child, width_in_column(node, child, width)); });
    case Kind::Flow: {
        const std::vector<Line> lines = flow_lines(node, width);
        int height = gaps(node, lines.size());
        for (Line line : lines)
            height += line_height(node, line, width);
        return height;
    }
    default:
        if (!node.widget)
            return 0;
        return node.widget->hasHeightForWidth() ? node.widget->heightForWidth(width) : node.widget->sizeHint().height();
    }
}

int offset_for(Align alignment, int room) {
    return alignment == Align::Center ? room / 2 : alignment == Align::End ? room : 0;
}

int start_of(const Node& parent, const std::vector<Share>& shares, int length) {
    // Justifying has an effect only if growing children left room over, for instance because they
    // reached their maximum.
    return offset_for(parent.justify, std::max(0, length - total(shares) - gaps(parent, shares.size())));
}

void place_line(const Node& parent, Line line, const QRect& area) {
    const std::vector<Share> shares = row_shares(parent, line, area.width());
    int x = area.left() + start_of(parent, shares, area.width());
    for (std::size_t i = 0; i < line.size(); ++i) {
        Node& child = line[i].node();
        const int width = shares[i].size;
        const Align alignment = cross_alignment(parent, child);
        int height = alignment == Align::Stretch ? bounded(child.height, area.height()) : height_at(child, width);
        // A child that is too tall is cut to the line's height, but not below its least height. If
        // it still sticks out, the room is negative, and a centred child overflows equally at both
        // ends.
        if (height > area.height())
            height = std::max(area.height(), least_height(child, width));
        place(child, {x, area.top() + offset_for(alignment, area.height() - height), width, height});
        x += width + parent.gap;
    }
}

void place_column(const Node& node, const QRect& area) {
    std::vector<Share> shares;
    for (const Element& element : node.children) {
        Node& child = element.node();
        const int width = width_in_column(node, child, area.width());
        const double grow = growth(child, Qt::Vertical);
        const int least = grow > 0 ? child.height.min : least_height(child, width);
        // Unlike in a row, growing children start from their content's height: heights of 100 and
        // 20 with equal weights become 140 and 60 in 200.
        shares.push_back({height_at(child, width), least, child.height.max, grow});
    }
    distribute(shares, area.height() - gaps(node, shares.size()));
    int y = area.top() + start_of(node, shares, area.height());
    for (std::size_t i = 0; i < shares.size(); ++i) {
        Node& child = node.children[i].node();
        const int width = width_in_column(node, child, area.width());
        place(child,
              {area.left() + offset_for(cross_alignment(node, child), area.width() - width), y, width, shares[i].size});
        y += shares[i].size + node.gap;
    }
}

void hand_down(Node& node, const TextStyle& outer, bool enabled) {
    // Size and weight can be overridden further down. The three flags can only be switched on, so
    // nothing inside a mono element returns to the normal font.
    const TextStyle style{node.style.size ? node.style.size : outer.size,
                          node.style.weight ? node.style.weight : outer.weight, node.style.mono || outer.mono,
                          node.style.italic || outer.italic, node.style.centered || outer.centered};
    // A disabled node disables everything below it, whatever the children say.
    node.enabled = enabled && !node.disabled;
    node.measures = {};
    if (node.is_text()) {
        const double size = style.size.value_or(kTextSm);
        node.font = text_font(size, style.weight.value_or(400), style.mono);
        if (style.italic)
            node.font.setItalic(true);
        // Rounded up to whole pixels: a size of 14 gives 20.3 and so 21.
        node.line_height = qCeil(size * kLineSpacing);
        node.centered = style.centered;
    }
    // Dropped before anything is measured, since an empty element would otherwise still cost its
    // parent a gap.
    std::erase_if(node.children, [](const Element& child) { return child.node().kind == Kind::Nothing; });
    for (const Element& child : node.children)
        hand_down(child.node(), style, node.enabled);
}

} // namespace

void prepare(Node& root) {
    hand_down(root, {}, true);
}

void forget_measures(Node& root) {
    for_each_node(root, [](Node& node) {
        // Text does not depend on widgets and keeps its sizes. Containers lose theirs, because a
        // widget may be anywhere inside them.
        if (!node.is_text())
            node.measures = {};
    });
}

int natural_width(Node& node) {
    if (!node.measures.natural_width) {
        // A flow counts like a row here: its natural width is that of all children on one line. A
        // widget without a size hint reports a negative width, which counts as zero.
        const int content = node.is_text() ? text_width(node)
                            : node.widget  ? std::max(0, node.widget->sizeHint().width())
                                           : combine(node, node.kind != Kind::Column, natural_width);
        node.measures.natural_width = bounded(node.width, content + inset_size(node).width());
    }
    return *node.measures.natural_width;
}

int height_at(Node& node, int width) {
    if (node.height.fixed)
        return *node.height.fixed;
    Measures& measures = node.measures;
    // Only the height for the last width is kept, so asking for two widths in turn measures anew
    // each time.
    if (measures.height_at_width != width) {
        const QSize inset = inset_size(node);
        const int content = content_height(node, std::max(0, width - inset.width()));
        measures.height = bounded(node.height, std::max(0, content) + inset.height());
        measures.height_at_width = width;
    }
    return measures.height;
}

void place(Node& node, const QRect& bounds) {
    // Set first, because `content_bounds` reads it.
    node.bounds = bounds;
    QRect area = content_bounds(node);
    if (node.kind == Kind::Row) {
        place_line(node, node.children, area);
    } else if (node.kind == Kind::Column) {
        place_column(node, area);
    } else if (node.kind == Kind::Flow) {
        for (Line line : flow_lines(node, area.width())) {
            // Each line of a flow is placed in an area of its own height, so children align within
            // their line and not within the whole flow.
            area.setHeight(line_height(node, line, area.width()));
            place_line(node, line, area);
            area.translate(0, area.height() + node.gap);
        }
    }
}

QRect content_bounds(const Node& node) {
    const QRect inner = node.bounds.marginsRemoved(insets(node));
    // Bounds smaller than the insets would give a negative size, so it stops at zero.
    return {inner.topLeft(), inner.size().expandedTo({0, 0})};
}

QString with_break_opportunities(const QString& text) {
    // A grapheme is one UTF-16 unit or more, so no shorter text holds a run too long.
    if (text.size() <= kLongestUnbrokenRun)
        return text;
    constexpr QChar kBreak(0x200B);
    QString shown;
    qsizetype copied = 0;
    int run = 0;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype from = 0, next = graphemes.toNextBoundary(); next > 0;
         from = next, next = graphemes.toNextBoundary()) {
        // Whitespace or an existing break lets the text wrap there, so counting starts over.
        if (text[from].isSpace() || text[from] == kBreak) {
            // A run of 200 letters is split into 96, 96 and 8, which makes the text two units
            // longer. Positions behind a break therefore differ from those in the original.
            run = 0;
        } else if (++run > kLongestUnbrokenRun) {
            shown += QStringView(text).sliced(copied, from - copied);
            shown += kBreak;
            copied = from;
            run = 1;
        }
    }
    if (copied == 0)
        return text;
    shown += QStringView(text).sliced(copied);
    return shown;
}

// The paragraph owns the layout. The reference holds until a call with another width replaces it.
const QTextLayout& wrapped_lines(Node& paragraph, int width) {
    std::unique_ptr<QTextLayout>& layout = paragraph.lines;
    // Only the width is compared, so text, font and line height must be settled before the first
    // call.
    if (layout && layout->lineCount() > 0 && qRound(layout->lineAt(0).width()) == width)
        return *layout;

    // `QTextLayout` breaks a line at a line separator, not at a newline character.
    layout = std::make_unique<QTextLayout>(
        with_break_opportunities(QString(paragraph.text).replace(u'\n', QChar::LineSeparator)), paragraph.font);
    // The direction comes from the text, so Arabic or Hebrew starts at the right edge in any interface.
    const Qt::LayoutDirection direction = paragraph.text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const Qt::Alignment start = direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    QTextOption option(paragraph.centered ? Qt::AlignHCenter : start);
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    // Centres the capitals in the line: with a line height of 21 and capitals of 10 the baseline
    // is at 16, leaving 6 above and 5 below.
    const double baseline = qRound((paragraph.line_height + QFontMetricsF(paragraph.font).capHeight()) / 2);
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        // Lines are spaced by the node's line height and not by the font's own, so the total
        // matches what `content_height` reports. Qt positions a line by its top, hence the ascent
        // is taken off.
        line.setPosition({0, line.lineNumber() * paragraph.line_height + baseline - line.ascent()});
    }
    layout->endLayout();
    return *layout;
}

} // namespace tarvelin::kit
