/*
 * Looks up each format's reader in a table built at compile time.
 */
#include "core/importers/readers.h"

#include <cstddef>

namespace tarvelin {
namespace {

constexpr auto kReaders = per_format([](const FormatRecord& record) { return record.reader; });

} // namespace

// `format`'s numeric value is the index; the reference lasts as long as the program.
const ReaderInfo& import_reader(TargetFormat format) {
    return kReaders[static_cast<std::size_t>(format)];
}

} // namespace tarvelin
