#pragma once

#include "base/paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace tarvelin::test {

/// Sets an environment variable, or with `std::nullopt` unsets it, until this is destroyed.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ScopedEnv(const ScopedEnv&) = delete;
    ~ScopedEnv();

private:
    std::string name_;
    std::optional<std::string> previous_;
};

/// Gives every test an empty home folder of its own, with the store and the locks in it, and no session bus. Each
/// test program calls this once, so nothing a test does can reach the user's settings, data or keyring.
void isolate_tests_from_user();

/// The root of the checkout.
Path source_root();
/// A path below the outside test data, which `TARVELIN_TEST_DATA` names (default: `tests/data` of the checkout).
Path test_data(const Path& relative);

bool has_tool(std::string_view name);
bool running_in_ci();

} // namespace tarvelin::test

/// Ends a test that lacks something from outside the repository: a skip for a developer, a failure in CI.
#define REQUIRE_AVAILABLE(available, what)                                                                             \
    do {                                                                                                               \
        if (available)                                                                                                 \
            break;                                                                                                     \
        if (::tarvelin::test::running_in_ci())                                                                         \
            FAIL() << "missing: " << (what);                                                                           \
        GTEST_SKIP() << "missing: " << (what);                                                                         \
    } while (false)

#define REQUIRE_TOOL(name) REQUIRE_AVAILABLE(::tarvelin::test::has_tool(name), name)
#define REQUIRE_TEST_DATA(relative)                                                                                    \
    REQUIRE_AVAILABLE(::tarvelin::path_exists(::tarvelin::test::test_data(relative)),                                  \
                      "test data " + ::tarvelin::test::test_data(relative).string())
