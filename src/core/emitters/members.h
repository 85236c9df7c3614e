#pragma once

#include "base/ordered_map.h"
#include "core/emitters/entry.h"

#include <string>
#include <utility>

namespace tarvelin {

/// The members of a flat map of messages, each remembering the entry it was written for. Where two entries come to
/// one name, the one whose own key is that name wins, else the later one, and the other is reported: a map must never
/// lose a text silently.
template <class Value>
class EntryMembers {
public:
    struct Member {
        Value value;
        EntryContext entry;
    };

    void insert(std::string name, Value value, const EntryContext& entry) {
        auto place = members_.find(name);
        if (place == members_.end()) {
            members_.emplace(std::move(name), Member{std::move(value), entry});
            return;
        }
        const EntryContext earlier = place->second.entry;
        if (&earlier.entry() == &entry.entry()) {
            place.value().value = std::move(value);
            return;
        }
        // An entry owns the place named after it, by its own key or the one the app asks by.
        const auto owns = [&](const EntryContext& at) {
            return at.key() == place->first || at.file_key() == place->first;
        };
        const bool earlier_owns = owns(earlier) && !owns(entry);
        if (!earlier_owns)
            place.value() = Member{std::move(value), entry};
        const EntryContext& dropped = earlier_owns ? entry : earlier;
        warn_key_collision(dropped, place->second.entry.key(), dropped.key(), place->first);
    }

    auto begin() const { return members_.begin(); }
    auto end() const { return members_.end(); }

private:
    OrderedMap<std::string, Member> members_;
};

} // namespace tarvelin
