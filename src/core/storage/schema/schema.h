#pragma once

#include "base/result.h"

#include <span>
#include <string>

// The store's schema, as the numbered steps that make it.

namespace tarvelin {

namespace sql {
class Database;
}

/// One step of the schema. A store takes the steps it lacks in their order, all in one transaction, when it is
/// opened. A step never changes once a store may have taken it: a change to the schema is a new step at the end.
struct SchemaStep {
    int version = 0;
    const char* name = "";
    /// Recorded with the step. It is a constant, not a hash of the text, so that tidying the SQL never makes a user's
    /// database look foreign.
    const char* checksum = "";
    const char* sql = "";
    /// What SQL alone cannot do, run after the step's script.
    Result<> (*work)(sql::Database&) = nullptr;
    /// SQL made from parts, run after `sql`. The parts are the step's own, never shared with code that runs later.
    std::string (*script)() = nullptr;
};

/// The whole SQL script of a step, as it was released.
std::string schema_step_script(const SchemaStep& step);

/// Every step, from version 1 on, each one more than the step before.
std::span<const SchemaStep> schema_steps();

/// The version of a store that has taken every step.
int latest_schema_version();

/// The schema that every step leaves, as one script, which a new store takes in place of the steps.
std::string latest_schema_script();

} // namespace tarvelin
