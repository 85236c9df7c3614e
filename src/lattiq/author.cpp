/*
 * Keeps one sorted list of distinct authors and, for each actor, an optional position in it, so
 * that actors can share an entry.
 */
#include "lattiq/author.h"

#include <algorithm>

namespace lattiq {

Authors Authors::with_actors(size_t count) {
    Authors table;
    table.actor_to_author_.resize(count);
    return table;
}

void Authors::insert_actor(ActorIdx actor) {
    actor_to_author_.emplace(actor_to_author_.begin() + actor);
}

void Authors::remove_actor(ActorIdx actor) {
    actor_to_author_.erase(actor_to_author_.begin() + actor);
}

void Authors::assign_author(Author author, ActorIdx actor) {
    const auto place = std::ranges::lower_bound(authors_, author);
    const auto position = static_cast<size_t>(place - authors_.begin());
    // Inserting moves later authors up, so stored positions must follow. With authors A and C,
    // adding B at position 1 turns C's position from 1 into 2.
    if (place == authors_.end() || *place != author) {
        authors_.insert(place, std::move(author));
        for (auto& entry : actor_to_author_) {
            if (entry && *entry >= position)
                ++*entry;
        }
    }
    actor_to_author_.at(actor) = position;
}

const Author* Authors::author_of(ActorIdx actor) const {
    const auto& position = actor_to_author_.at(actor);
    return position ? &authors_[*position] : nullptr;
}

} // namespace lattiq
