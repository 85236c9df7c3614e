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

/// The graphemes a laid-out text holds at most between two break opportunities.
inline constexpr int kLongestUnbrokenRun = 96;

/// The text as it is laid out: a run of more than `kLongestUnbrokenRun` graphemes without a break gets an invisible
/// break opportunity (U+200B) between two of its graphemes every so often. Qt breaks such a run anywhere as well, but
/// at a cost that grows with the square of its length, and one long word stalls the window. Runs longer than a line
/// still break anywhere, so lines stay full.
QString with_break_opportunities(const QString& text);

/// The lines of a paragraph, broken for `width`.
const QTextLayout& wrapped_lines(Node& paragraph, int width);

} // namespace tarvelin::kit
