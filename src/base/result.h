#pragma once

#include "base/error.h"

#include <tl/expected.hpp>

#include <type_traits>
#include <utility>

namespace tarvelin {

/// A value, or why there is none. `Result<>` is success without a value: `return {};`.
template <class T = void, class E = TarvelinError>
using Result = tl::expected<T, E>;

/// The failure side of any `Result`: `return fail(TarvelinError::storage("…"));`.
template <class E>
tl::unexpected<std::decay_t<E>> fail(E&& error) {
    return tl::unexpected<std::decay_t<E>>(std::forward<E>(error));
}

} // namespace tarvelin

/// Returns the error of a failed `Result` to the caller: `TRY(write(path));`.
#define TRY(...)                                                                                                       \
    do {                                                                                                               \
        if (auto&& tried_ = (__VA_ARGS__); !tried_)                                                                    \
            return ::tarvelin::fail(std::move(tried_.error()));                                                        \
    } while (false)

/// Like `TRY`, keeping the value: `TRY_ASSIGN(const std::string text, read_text_file(path));`.
/// Expands to several statements, so it needs braces under an `if` or a loop.
#define TRY_ASSIGN(target, ...) TRY_ASSIGN_AS(TARVELIN_PASTE(tried_, __COUNTER__), target, __VA_ARGS__)

#define TRY_ASSIGN_AS(result, target, ...)                                                                             \
    auto result = (__VA_ARGS__);                                                                                       \
    if (!result)                                                                                                       \
        return ::tarvelin::fail(std::move(result.error()));                                                            \
    target = std::move(*result)

#define TARVELIN_PASTE(a, b) TARVELIN_PASTE_EXPANDED(a, b)
#define TARVELIN_PASTE_EXPANDED(a, b) a##b
