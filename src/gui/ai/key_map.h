#pragma once

#include "base/result.h"
#include "gui/ai/secret_store.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tarvelin {

/// One secret in memory.
struct SecretValue {
    /// The numbers are stored.
    enum class Type : std::uint8_t { Text = 0, Bytes = 1 };

    Type type;
    SecretBytes bytes;
};

/// All saved secrets by name: the content of the studio's entry in the secret store.
using KeyMap = std::map<std::string, SecretValue>;

/// The number of entries, then for each its name, type and value. Numbers are LEB128; the name and
/// the value follow their lengths.
SecretBytes encode_key_map(const KeyMap& map);

/// No bytes at all are an empty map, and bytes after the last entry are ignored.
Result<KeyMap> decode_key_map(std::string_view bytes);

} // namespace tarvelin
