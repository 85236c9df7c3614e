#pragma once

#include "base/result.h"

#include <gmock/gmock.h>

#include <stdexcept>
#include <string>

namespace tarvelin::test {

template <class E>
std::string describe_error(const E& error) {
    if constexpr (requires { error.full_text(); })
        return error.full_text();
    else if constexpr (requires { error.text(); })
        return std::string(error.text());
    else
        return testing::PrintToString(error);
}

/// The value of a result that must have succeeded; a failure ends the test with the error's text.
template <class T, class E>
T must(Result<T, E> result) {
    if (!result)
        throw std::runtime_error("unexpected failure: " + describe_error(result.error()));
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

/// The display text of a result's error, or "(succeeded)".
template <class T, class E>
std::string error_text(const Result<T, E>& result) {
    if (result)
        return "(succeeded)";
    if constexpr (requires { result.error().text(); })
        return std::string(result.error().text());
    else
        return describe_error(result.error());
}

} // namespace tarvelin::test
