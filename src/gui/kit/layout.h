#pragma once

#include "gui/kit/node.h"

namespace tarvelin::kit {

/// Readies a new tree: drops the elements that are nothing and hands text styles and the disabled state down.
void prepare(Node& root);

/// Forgets the sizes that an embedded widget may have changed.
void forget_measures(Node& root);

/// The width at which nothing is cut or wrapped.
int natural_width(Node& node);
int height_at(Node& node, int width);

/// Gives `node` its bounds and lays out everything inside it.
void place(Node& node, const QRect& bounds);

/// The bounds less border and padding.
QRect content_bounds(const Node& node);

/// The lines of a paragraph, broken for `width`.
const QTextLayout& wrapped_lines(Node& paragraph, int width);

} // namespace tarvelin::kit
