#include "core/parser/source_parser.h"

#include "core/parser/fluent.h"
#include "core/parser/mf2.h"

#include <utility>

namespace tarvelin {

MessageEntry& ParsedSourceFile::add_message(std::string id, SpanInfo span) {
    // A new entry takes the id as its key and its own; a key already there leaves `id` as it was.
    auto [slot, is_new] = messages.try_emplace(std::move(id));
    MessageEntry& message = slot.value();
    if (!is_new) {
        duplicate_keys.push_back({message.id, std::move(message.span), span});
        message = MessageEntry{.id = std::move(id)};
    }
    message.span = std::move(span);
    return message;
}

const SourceParser& source_parser_for(SourceFormat format) {
    static const Mf2SourceParser mf2;
    static const FluentSourceParser fluent;
    if (format == SourceFormat::Fluent)
        return fluent;
    return mf2;
}

} // namespace tarvelin
