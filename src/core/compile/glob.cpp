/*
 * Turns an include pattern into a graph of states and walks a path through it. The compiler reads
 * the pattern once from left to right, each token hooking new states onto the current tail, and
 * hands over the finished states or the reason for refusing the pattern. Matching keeps the set of
 * states reachable so far and moves all of them on by one code point at a time. Both sides rely on
 * state 0 being the start and the last state the match.
 */
#include "core/compile/glob.h"

#include "base/text.h"
#include "base/utf8.h"

#include <algorithm>

namespace tarvelin {

class Glob::Compiler {
public:
    explicit Compiler(std::string_view pattern) : pattern_(pattern), rest_(pattern) {}

    Result<std::vector<State>> run() {
        while (!rest_.empty())
            TRY(add_token());
        if (!groups_.empty())
            return refuse("unclosed alternatives; missing '}'");
        // After `*` the tail is the loop, not the newest state, so an empty state must close the
        // list for `matches` to test the last index.
        append({});
        return std::move(states_);
    }

private:
    /// Open braces: where each alternative starts from, and where the finished ones ended.
    struct Group {
        std::size_t start;
        std::vector<std::size_t> ends{};
    };

    static State any_character() { return {.takes_character = true, .negated = true}; }
    static State literal(char32_t c) { return {.takes_character = true, .ranges = {{c, c}}}; }

    tl::unexpected<TarvelinError> refuse(std::string_view reason) const {
        return fail(TarvelinError::invalid_glob(pattern_, reason));
    }

    bool skip(std::string_view token) {
        const bool found = rest_.starts_with(token);
        rest_.remove_prefix(found ? token.size() : 0);
        return found;
    }

    char32_t take() {
        const Utf8Char next = first_char(rest_);
        rest_.remove_prefix(next.size);
        return next.code;
    }

    bool at_component_start() const {
        const std::size_t offset = pattern_.size() - rest_.size();
        return offset == 0 || contains("/{,", pattern_[offset - 1]);
    }

    Result<> add_token() {
        if (at_component_start() && skip("**/"))
            add_folders();
        else if (skip("*"))
            add_any_run();
        else if (skip("?"))
            append(any_character());
        else if (skip("["))
            return add_class();
        else if (skip("{"))
            groups_.push_back({append({})});
        else if (!groups_.empty() && skip(","))
            groups_.back().ends.push_back(std::exchange(tail_, groups_.back().start));
        else if (skip("}"))
            return close_group();
        else if (skip("\\") && rest_.empty())
            return refuse("dangling '\\'");
        else
            append(literal(take()));
        return {};
    }

    std::size_t append(State state) {
        states_[tail_].next.push_back(states_.size());
        states_.push_back(std::move(state));
        return tail_ = states_.size() - 1;
    }

    // For `*` alone, state 1 is the loop and 2 the character leading back to it; what follows
    // hangs on 1, so the run may be empty.
    void add_any_run() {
        const std::size_t loop = append({});
        const std::size_t character = append(any_character());
        states_[character].next.push_back(loop);
        tail_ = loop;
    }

    void add_folders() {
        const std::size_t start = append({});
        add_any_run();
        append(literal('/'));
        const std::size_t end = append({});
        states_[start].next.push_back(end);
    }

    Result<> add_class() {
        State state{.takes_character = true, .negated = skip("!") || skip("^")};
        // A "]" that comes first is a member, as is a "-" at either end.
        while (state.ranges.empty() || !skip("]")) {
            if (rest_.empty())
                return refuse("unclosed character class; missing ']'");
            const char32_t low = take();
            // In `[a-]` the "]" after the "-" rules out a range, leaving "-" to be read as the
            // next member.
            const bool is_range = rest_.size() > 1 && rest_[1] != ']' && skip("-");
            const char32_t high = is_range ? take() : low;
            if (high < low)
                return refuse("invalid range in character class");
            state.ranges.emplace_back(low, high);
        }
        append(std::move(state));
        return {};
    }

    // The last alternative reaches the join through the tail; the earlier ones, saved at each ",",
    // are linked here.
    Result<> close_group() {
        if (groups_.empty())
            return refuse("unopened alternatives; missing '{'");
        const std::size_t join = append({});
        for (const std::size_t end : groups_.back().ends)
            states_[end].next.push_back(join);
        groups_.pop_back();
        return {};
    }

    std::string_view pattern_;
    std::string_view rest_;
    std::vector<State> states_{State{}};
    std::size_t tail_ = 0;
    std::vector<Group> groups_;
};

Result<Glob> Glob::compile(std::string_view pattern) {
    Glob glob;
    TRY_ASSIGN(glob.states_, Compiler(pattern).run());
    return glob;
}

// Without ranges, a negated state accepts every character, which is how `?` and `*` are built.
bool Glob::State::accepts(char32_t c) const {
    const auto holds = [c](const auto& range) { return range.first <= c && c <= range.second; };
    return takes_character && std::ranges::any_of(ranges, holds) != negated;
}

std::vector<std::size_t> Glob::closure(std::vector<std::size_t> pending) const {
    std::vector<std::size_t> reached;
    std::vector<bool> seen(states_.size());
    while (!pending.empty()) {
        const std::size_t index = pending.back();
        pending.pop_back();
        if (seen[index])
            continue;
        // Paths that meet again, as after alternatives, would otherwise list a state repeatedly
        // and swell the active set with each character.
        seen[index] = true;
        reached.push_back(index);
        if (const State& state = states_[index]; !state.takes_character)
            pending.insert(pending.end(), state.next.begin(), state.next.end());
    }
    return reached;
}

bool Glob::matches(std::string_view path) const {
    std::vector<std::size_t> active = closure({0});
    for (const char32_t c : CodePoints(path)) {
        std::vector<std::size_t> next;
        for (const std::size_t index : active) {
            if (const State& state = states_[index]; state.accepts(c))
                next.insert(next.end(), state.next.begin(), state.next.end());
        }
        active = closure(std::move(next));
    }
    // The match state counts only once the path is used up, so a pattern must cover all of it.
    return std::ranges::find(active, states_.size() - 1) != active.end();
}

} // namespace tarvelin
