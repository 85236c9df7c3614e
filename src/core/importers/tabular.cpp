#include "core/importers/readers.h"

namespace tarvelin {

Result<ReaderOutcome> import_tabular(ReaderContext&) { return ReaderOutcome{}; }

} // namespace tarvelin
