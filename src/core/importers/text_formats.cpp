#include "core/importers/readers.h"

namespace tarvelin {

Result<ReaderOutcome> import_fluent_ftl(ReaderContext&) { return ReaderOutcome{}; }
Result<ReaderOutcome> import_java_properties(ReaderContext&) { return ReaderOutcome{}; }
Result<ReaderOutcome> import_windows_rc(ReaderContext&) { return ReaderOutcome{}; }
Result<ReaderOutcome> import_mozilla_dtd(ReaderContext&) { return ReaderOutcome{}; }

} // namespace tarvelin
