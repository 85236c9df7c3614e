#pragma once

#include "lattiq/bytes.h"
#include "lattiq/ids.h"

#include <optional>
#include <vector>

namespace lattiq {

/// Who stands behind an actor. Several actors may share one author.
struct Author {
    Bytes bytes;

    std::string to_hex_string() const { return to_hex(bytes); }

    auto operator<=>(const Author&) const = default;
};

/// The author of each actor of a document. It grows and shrinks with the actor table.
class Authors {
public:
    Authors() = default;
    static Authors with_actors(size_t count);

    void insert_actor(ActorIdx actor);
    void remove_actor(ActorIdx actor);

    void assign_author(Author author, ActorIdx actor);

    /// Null when the actor's changes name no author.
    const Author* author_of(ActorIdx actor) const;

    /// The distinct authors, sorted.
    const std::vector<Author>& authors() const { return authors_; }

private:
    std::vector<Author> authors_;
    std::vector<std::optional<size_t>> actor_to_author_;
};

} // namespace lattiq
