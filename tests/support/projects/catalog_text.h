#pragma once

#include "core/model/ir.h"

#include <span>
#include <string>

namespace tarvelin::test {

/// Every field of a catalog, one line each, so that two catalogs are the same exactly when their texts are and a test
/// that compares them shows where they differ.
std::string catalog_text(const ProjectCatalog& catalog);
std::string diagnostics_text(std::span<const CompilerDiagnostic> diagnostics);

} // namespace tarvelin::test
