#pragma once

#include "base/result.h"

#include <fmt/format.h>

#include <utility>

namespace tarvelin {

/// A failure that is a plain sentence: `return fail_because("unknown model '{}'", name);`.
template <class... Args>
tl::unexpected<TarvelinError> fail_because(fmt::format_string<Args...> format, Args&&... args) {
    return fail(TarvelinError::message(fmt::format(format, std::forward<Args>(args)...)));
}

} // namespace tarvelin
