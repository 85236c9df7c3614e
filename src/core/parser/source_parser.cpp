#include "core/parser/source_parser.h"

#include "core/parser/fluent.h"
#include "core/parser/icu_mf2.h"

#include <utility>

namespace tarvelin {

void ParsedSourceFile::add_message(MessageEntry message) {
    // The key is copied from the id before the entry is moved into its slot, and nothing is moved for a known key.
    auto [slot, is_new] = messages.try_emplace(message.id, std::move(message));
    if (is_new)
        return;
    duplicate_keys.push_back({message.id, slot->second.span, message.span});
    slot.value() = std::move(message);
}

const SourceParser& source_parser_for(SourceFormat format) {
    static const IcuMf2SourceParser mf2;
    static const FluentSourceParser fluent;
    if (format == SourceFormat::Fluent)
        return fluent;
    return mf2;
}

} // namespace tarvelin
