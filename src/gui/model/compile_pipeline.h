#pragma once

#include "base/paths.h"
#include "base/result.h"
#include "core/build/compiler.h"

#include <functional>
#include <memory>
#include <stop_token>

namespace tarvelin {

/// Gives the protected terms of the project at a root folder. It runs on the compiling thread.
using ProtectedTermSource = std::function<ProtectedTermMatcher(const Path& root)>;

/// What a compile read and what it made of it.
struct CompileOutcome {
    TarvelinConfig config;
    std::shared_ptr<const BuildReport> report;
};

/// Compiles a project, given by its folder or `tarvelin.toml`, from what is on disk, and writes the outputs unless
/// the report has errors. It first waits for the project's build lock, until `stop` is requested, so call it off
/// the UI thread. Without `protected_terms` no term is protected.
Result<CompileOutcome> compile_and_write(const Path& path, const ProtectedTermSource& protected_terms = {},
                                         std::stop_token stop = {});

/// The same, for a caller that already holds the build lock.
Result<CompileOutcome> compile_and_write_without_lock(const Path& path,
                                                      const ProtectedTermSource& protected_terms = {});

} // namespace tarvelin
