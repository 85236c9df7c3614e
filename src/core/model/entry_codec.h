#pragma once

#include "base/result.h"
#include "core/model/ir.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tarvelin {

// The compact form in which the store keeps parsed entries: fields in declaration order, LEB128 lengths and kind
// numbers, no header and no names. Every build must read what earlier builds wrote: a function call that keeps the
// name it was written with (`FunctionCall::written_name`) is a kind of its own, the one after its variant's last.

/// Fails only for a span whose file path is not UTF-8.
Result<std::vector<std::uint8_t>> encode_entry(const MessageEntry& entry);
Result<std::vector<std::uint8_t>> encode_entry(const TermEntry& entry);

/// The form that a row of the store keeps beside the entry's key and file: the same fields, with the id left empty and
/// the span naming no file, as the row holds both. A reader of the row takes them from it.
Result<std::vector<std::uint8_t>> encode_entry_beside_row(const MessageEntry& entry);
Result<std::vector<std::uint8_t>> encode_entry_beside_row(const TermEntry& entry);

/// The same beside the row's text too: a message whose value is that text alone, as a plain message's is, keeps a
/// mark in its place (a presence byte of 2), which `decode_message_entry_beside_row` reads as the row's text. Most
/// messages are plain, and their forms were mostly a copy of the text.
Result<std::vector<std::uint8_t>> encode_entry_beside_row(const MessageEntry& entry, std::string_view row_text);

/// Reads one entry from the start of the bytes; whatever follows it is ignored.
Result<MessageEntry> decode_message_entry(std::span<const std::uint8_t> bytes);
Result<TermEntry> decode_term_entry(std::span<const std::uint8_t> bytes);

/// Reads the form that a row keeps beside `row_text`, marked or whole.
Result<MessageEntry> decode_message_entry_beside_row(std::span<const std::uint8_t> bytes, std::string_view row_text);

} // namespace tarvelin
