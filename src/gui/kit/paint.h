#pragma once

#include "gui/kit/node.h"

#include <QRegion>

#include <span>
#include <vector>

namespace tarvelin::kit {

/// One pass over a laid-out tree.
struct PaintPass {
    QPainter& painter;
    QRect dirty;
    std::span<const Node* const> hovered;
    const Node* pressed = nullptr;
    /// Filled in: where spinners were painted.
    QRegion animated{};
};

void paint(PaintPass& pass, Node& node, Color ink = Role::Foreground);

/// What painting one node of a laid-out tree draws, and where: the tree as a list of these, parents first, tells
/// where another layout or build of it looks different.
struct PaintedNode {
    /// Where the node alone may draw: its bounds, its shadow and its focus ring.
    QRect reach;
    /// Where it and everything inside it may draw.
    QRect whole;
    /// Everything else that painting it reads, apart from hovering and pressing, as one number.
    std::size_t look = 0;
    std::size_t children = 0;
    /// The nodes in its list: itself and everything inside it.
    std::size_t size = 1;
};

std::vector<PaintedNode> painted_nodes(const Node& root);

/// Where `after` paints other than `before` did: nothing where both are alike.
QRegion painted_changes(std::span<const PaintedNode> before, std::span<const PaintedNode> after);

/// Where painting `node` alone may draw.
QRect painted_reach(const Node& node);

} // namespace tarvelin::kit
