#pragma once

#include "syntax/fluent/ast.h"

#include <string_view>

namespace tarvelin::ftl {

/// Parses a whole UTF-8 file. Never fails: whatever is not valid Fluent becomes `Junk`, and parsing resumes at the
/// next line that can start an entry.
Resource parse_resource(std::string_view source);

} // namespace tarvelin::ftl
