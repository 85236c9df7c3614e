#pragma once

#include "gui/kit/node.h"

#include <span>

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

} // namespace tarvelin::kit
