#include "gui/ai/key_map.h"

#include "base/fail_because.h"
#include "base/utf8.h"

namespace tarvelin {
namespace {

void put_number(SecretBytes& out, std::uint64_t number) {
    for (; number >= 0x80; number >>= 7)
        out.push_back(static_cast<char>(number | 0x80));
    out.push_back(static_cast<char>(number));
}

void put_bytes(SecretBytes& out, std::string_view bytes) {
    put_number(out, bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
}

Result<std::uint64_t> take_number(std::string_view& rest) {
    std::uint64_t number = 0;
    for (unsigned shift = 0; shift < 64 && !rest.empty(); shift += 7) {
        const auto byte = static_cast<unsigned char>(rest.front());
        rest.remove_prefix(1);
        if (shift == 63 && byte > 1)
            break;
        number |= std::uint64_t{byte & 0x7FU} << shift;
        if (byte < 0x80)
            return number;
    }
    return fail_because("malformed number");
}

Result<std::string_view> take_value(std::string_view& rest, SecretValue::Type type) {
    TRY_ASSIGN(const std::uint64_t size, take_number(rest));
    if (size > rest.size())
        return fail_because("truncated value");
    const std::string_view value = std::exchange(rest, rest.substr(size)).substr(0, size);
    if (type == SecretValue::Type::Text && !is_valid_utf8(value))
        return fail_because("text is not UTF-8");
    return value;
}

} // namespace

SecretBytes encode_key_map(const KeyMap& map) {
    SecretBytes out;
    put_number(out, map.size());
    for (const auto& [name, value] : map) {
        put_bytes(out, name);
        put_number(out, static_cast<std::uint64_t>(value.type));
        put_bytes(out, view_of(value.bytes));
    }
    return out;
}

Result<KeyMap> decode_key_map(std::string_view bytes) {
    KeyMap map;
    if (bytes.empty())
        return map;
    TRY_ASSIGN(std::uint64_t count, take_number(bytes));
    for (; count > 0; --count) {
        TRY_ASSIGN(const std::string_view name, take_value(bytes, SecretValue::Type::Text));
        TRY_ASSIGN(const std::uint64_t type_number, take_number(bytes));
        if (type_number > static_cast<std::uint64_t>(SecretValue::Type::Bytes))
            return fail_because("unknown type of value");
        const auto type = static_cast<SecretValue::Type>(type_number);
        TRY_ASSIGN(const std::string_view value, take_value(bytes, type));
        map[std::string(name)] = {type, SecretBytes(value.begin(), value.end())};
    }
    return map;
}

} // namespace tarvelin
