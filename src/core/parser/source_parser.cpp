#include "core/parser/source_parser.h"

#include "core/parser/fluent.h"
#include "core/parser/mf2.h"

#include <utility>

namespace tarvelin {

MessageEntry& ParsedSourceFile::add_message(std::string id, SpanInfo span) {
    // The key is copied from the id, which is moved into the entry only for a new key.
    auto [slot, is_new] = messages.try_emplace(id);
    MessageEntry& message = slot.value();
    if (is_new) {
        message.id = std::move(id);
    } else {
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
