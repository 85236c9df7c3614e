#pragma once

#include "base/result.h"

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelin {

/// An include pattern. `?` and `*` also match "/"; `**/` matches any number of folders, or none; `[a-z]`, `[!a]`,
/// `{a,b}` and backslash escapes work as in the shell. Matching is case-sensitive and never backtracks.
class Glob {
public:
    /// Fails with `InvalidGlob`.
    static Result<Glob> compile(std::string_view pattern);

    bool matches(std::string_view path) const;

private:
    class Compiler;

    /// A state of the automaton: it takes one character of a class, or none when it only joins other states.
    struct State {
        bool accepts(char32_t c) const;

        bool takes_character = false;
        bool negated = false;
        std::vector<std::pair<char32_t, char32_t>> ranges{};
        std::vector<std::size_t> next{};
    };

    /// Every state that can be reached from `pending` without taking a character.
    std::vector<std::size_t> closure(std::vector<std::size_t> pending) const;

    /// The first is the start and the last the match.
    std::vector<State> states_;
};

} // namespace tarvelin
