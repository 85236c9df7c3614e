#include "core/importers/readers.h"

namespace tarvelin {

Result<ReaderOutcome> import_gettext_po(ReaderContext&) { return ReaderOutcome{}; }
Result<ReaderOutcome> import_gettext_pot(ReaderContext&) { return ReaderOutcome{}; }

} // namespace tarvelin
