#pragma once

#include "syntax/fluent/ast.h"
#include "syntax/fluent/scanner.h"

namespace tarvelin::ftl {

/// How deep placeables and calls may nest. Everything that walks a tree may therefore recurse.
inline constexpr int kMaxNesting = 32;

/// Reads the pattern that follows an `=` or a variant key, up to the end of its last line; it stays empty when there
/// is none. On failure the scanner holds the error.
bool parse_pattern(Scanner& in, Pattern& pattern);

} // namespace tarvelin::ftl
