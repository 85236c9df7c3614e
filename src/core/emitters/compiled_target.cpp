/*
 * Lists a printed file's parts, hashing only head and tail afresh.
 */
#include "core/emitters/compiled_target.h"

namespace tarvelin {

std::vector<HashedPart> PrintedRecords::file_parts(std::string_view head, std::string_view tail) const {
    std::vector<HashedPart> parts;
    parts.reserve(pieces.size() + 2);
    parts.push_back({head.size(), wide_hash(head)});
    // `hashes` needs an entry for every piece, held or not; `at` throws otherwise.
    for (std::size_t i = 0; i < pieces.size(); ++i)
        parts.push_back({piece_size(i), hashes.at(i)});
    parts.push_back({tail.size(), wide_hash(tail)});
    return parts;
}

} // namespace tarvelin
