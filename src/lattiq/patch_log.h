#pragma once

#include "lattiq/error.h"
#include "lattiq/hydrate.h"
#include "lattiq/ids.h"
#include "lattiq/marks.h"

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace lattiq {

/// A value that has appeared at a key or an index.
struct LoggedValue {
    hydrate::Value value;
    /// The operation that holds the value.
    OpId id;
    /// Other, losing values remain beside it.
    bool conflict = false;
};

/// What can happen to an object. Positions in a text are in the document's `TextEncoding`.
namespace event {

struct PutMap : LoggedValue {
    std::string key;
};

struct PutSeq : LoggedValue {
    size_t index;
};

struct DeleteSeq {
    size_t index;
    size_t num;
};

struct DeleteMap {
    std::string key;
};

struct Splice {
    size_t index;
    std::string text;
    SharedMarks marks;
};

struct Insert : LoggedValue {
    size_t index;
};

struct IncrementMap {
    std::string key;
    int64_t n;
    OpId id;
};

struct IncrementSeq {
    size_t index;
    int64_t n;
    OpId id;
};

struct FlagConflictMap {
    std::string key;
};

struct FlagConflictSeq {
    size_t index;
};

struct Mark {
    MarkAccumulator marks;
};

} // namespace event

using Event =
    std::variant<event::PutMap, event::PutSeq, event::DeleteSeq, event::DeleteMap, event::Splice, event::Insert,
                 event::IncrementMap, event::IncrementSeq, event::FlagConflictMap, event::FlagConflictSeq, event::Mark>;

/// Where an object sits.
struct ParentLink {
    Prop prop;
    ObjId parent;

    bool operator==(const ParentLink&) const = default;
};

using PathMap = std::map<ObjId, ParentLink>;

/// Records what happens to a document's objects. It keeps its own copy of the actor table and renumbers its events
/// when the document's table moves. An inactive log follows the table but records nothing.
///
/// An object logged with `expose` existed before but was hidden, so its content gets no events of its own.
class PatchLog {
public:
    struct Entry {
        ObjId obj;
        Event event;
    };

    static PatchLog active() { return PatchLog(true); }
    static PatchLog inactive() { return PatchLog(false); }

    bool is_active() const { return active_; }
    const std::vector<Entry>& events() const { return events_; }
    const std::set<OpId>& exposed() const { return expose_; }
    const std::vector<ActorId>& actors() const { return actors_; }

    void put_map(ObjId obj, std::string_view key, LoggedValue value, bool expose = false);
    void put_seq(ObjId obj, size_t index, LoggedValue value, bool expose = false);
    void insert(ObjId obj, size_t index, LoggedValue value, bool expose = false);
    void delete_map(ObjId obj, std::string_view key);
    void delete_seq(ObjId obj, size_t index, size_t num);
    void splice(ObjId obj, size_t index, std::string_view text, SharedMarks marks);
    void increment(ObjId obj, Prop prop, int64_t amount, OpId id);
    void flag_conflict(ObjId obj, Prop prop);
    void mark(ObjId obj, size_t index, size_t len, const MarkSet& marks);

    /// An element's value was replaced: a put in a list, a delete and a splice or an insert in a text.
    void replace_seq(ObjMeta obj, size_t index, const hydrate::Value& old_value, LoggedValue value, bool expose,
                     TextEncoding encoding, SharedMarks marks);

    /// Remembers where the objects stood after the events logged so far.
    void set_path_hint(PathMap paths);
    const PathMap& path_map() const { return path_map_; }

    /// The heads that an isolated transaction produced.
    void set_heads(std::vector<ChangeHash> heads) { heads_ = std::move(heads); }
    const std::optional<std::vector<ChangeHash>>& heads() const { return heads_; }

    /// Follows the document's table and, for an actor's first change, notes that the actor may leave it again.
    Result<> begin_transaction(std::span<const ActorId> actors, ActorIdx actor, uint64_t seq);
    /// An empty log for the events of one transaction.
    PatchLog branch() const;
    void merge(PatchLog branch);
    /// Forgets the transaction's new actor if it wrote nothing and is no longer among `actors`.
    void finish_transaction(std::span<const ActorId> actors);

    /// Follows the document's table, which may only have gained actors: else the log belongs to another document.
    Result<> migrate_actors(std::span<const ActorId> actors);

private:
    explicit PatchLog(bool active) : active_(active) {}

    void record(ObjId obj, Event event);
    void note_exposed(const LoggedValue& value, bool expose);
    void remove_actor(ActorIdx index);
    void renumber(OpId (OpId::*shift)(ActorIdx) const, ActorIdx index);

    std::vector<Entry> events_;
    std::set<OpId> expose_;
    bool active_;
    PathMap path_map_;
    std::optional<std::vector<ChangeHash>> heads_;
    std::vector<ActorId> actors_;
    std::optional<ActorId> speculative_actor_;
};

} // namespace lattiq
