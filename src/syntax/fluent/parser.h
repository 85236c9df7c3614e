#pragma once

#include "syntax/fluent/ast.h"

#include <functional>
#include <string_view>

namespace tarvelin::ftl {

/// Parses a whole UTF-8 file. Never fails: whatever is not valid Fluent becomes `Junk`, and parsing resumes at the
/// next line that can start an entry.
Resource parse_resource(std::string_view source);

using EntrySink = std::function<void(Entry&)>;

/// Parses as `parse_resource` does, but hands each entry over in file order as soon as it is complete, so that no
/// tree of the whole file is ever held.
void for_each_entry(std::string_view source, const EntrySink& take);

} // namespace tarvelin::ftl
