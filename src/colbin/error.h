#pragma once

#include <tl/expected.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace colbin {

/// Why a LEB128 number could not be read. Only the strict readers report `Overlong`.
enum class Leb128ReadError { Truncated, TooLarge, Overlong };

/// Why stored column bytes were refused.
struct PackError {
    enum class Kind { InvalidNumber, InvalidUtf8, InvalidValue, InvalidLength, BadFormat };

    Kind kind;
    /// The display text.
    std::string message;

    static PackError invalid_number(Leb128ReadError cause);
    static PackError invalid_utf8();
    static PackError invalid_value(std::string_view text);
    static PackError invalid_length(uint64_t len, uint64_t expected);
    static PackError bad_format();

    bool operator==(const PackError&) const = default;
};

template <class T = void>
using PackResult = tl::expected<T, PackError>;

/// Stops the program over a broken invariant or a caller's mistake, in release builds too.
[[noreturn]] void fatal(std::string_view text);

inline void require(bool holds, const char* text) {
    if (!holds) [[unlikely]]
        fatal(text);
}

} // namespace colbin
