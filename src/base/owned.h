#pragma once

#include <memory>

namespace tarvelin {

template <auto release>
struct Releaser {
    void operator()(auto* handle) const { release(handle); }
};

/// Owns a C library's handle: `Owned<GError, g_error_free>`.
template <class T, auto release>
using Owned = std::unique_ptr<T, Releaser<release>>;

} // namespace tarvelin
