#pragma once

#include "lattiq/bytes.h"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <variant>

namespace lattiq {

/// The identity of a writer: any bytes, ordered as unsigned bytes. Ids of up to 16 bytes need no allocation.
class ActorId {
public:
    ActorId() = default;
    explicit ActorId(ByteView bytes);

    /// Sixteen bytes from the operating system's random source.
    static ActorId random();

    /// The actor that stands in for this one in an isolated transaction at `level` (1, 2, ...).
    ActorId with_concurrency(uint64_t level) const;

    ByteView bytes() const { return long_.empty() ? ByteView(short_.data(), short_size_) : ByteView(long_); }
    std::string to_hex_string() const { return to_hex(bytes()); }

    bool operator==(const ActorId& other) const { return as_text(bytes()) == as_text(other.bytes()); }
    std::strong_ordering operator<=>(const ActorId& other) const { return as_text(bytes()) <=> as_text(other.bytes()); }

private:
    std::array<uint8_t, 16> short_{};
    uint8_t short_size_ = 0;
    Bytes long_;
};

/// The SHA-256 of a change chunk, which names the change.
struct ChangeHash {
    std::array<uint8_t, 32> bytes{};

    std::string to_hex_string() const { return to_hex(bytes); }

    /// The number of leading zero bytes.
    size_t fragment_level() const;

    auto operator<=>(const ChangeHash&) const = default;
};

/// A position in a document's sorted actor table.
using ActorIdx = uint32_t;

/// The id of one operation. Real operations count from 1.
struct OpId {
    uint32_t counter = 0;
    ActorIdx actor = 0;

    /// The id just before this one. For the end of a mark it names the mark's begin.
    OpId previous() const { return {counter - 1, actor}; }

    /// This id after an actor has joined the table at `index`.
    OpId with_new_actor(ActorIdx index) const { return {counter, counter != 0 && actor >= index ? actor + 1 : actor}; }

    /// This id after the actor at `index`, which is not this id's, has left the table.
    OpId without_actor(ActorIdx index) const { return {counter, actor > index ? actor - 1 : actor}; }

    auto operator<=>(const OpId&) const = default;
};

/// An object, named by the operation that made it. The default is the root map.
struct ObjId {
    OpId id;

    bool is_root() const { return id.counter == 0; }
    bool made_by(ActorIdx actor) const { return !is_root() && id.actor == actor; }

    auto operator<=>(const ObjId&) const = default;
};

/// A list or text element, named by the operation that inserted it. The default is the head of the sequence.
struct ElemId {
    OpId id;

    bool is_head() const { return id == OpId{}; }

    auto operator<=>(const ElemId&) const = default;
};

/// An id as callers hold it: it survives changes of the actor table. The default is the root map.
struct ExId {
    uint64_t counter = 0;
    ActorId actor;
    /// Where the actor stood in the table when the id was made. Only a hint.
    ActorIdx actor_index = 0;

    bool is_root() const { return counter == 0; }

    bool operator==(const ExId& other) const { return counter == other.counter && actor == other.actor; }
};

/// A place inside an object: a map key or a sequence index.
using Prop = std::variant<std::string, size_t>;

/// Which way a cursor moves when its element is deleted.
enum class MoveCursor : uint8_t { Before, After };

/// A position in a sequence that stays with its element.
struct Cursor {
    enum class Kind : uint8_t { Start, End, Op };

    Kind kind = Kind::Start;
    uint64_t counter = 0;
    ActorId actor = {};
    MoveCursor move = MoveCursor::After;
};

/// `_root`, or the counter and the actor as in `7@01ab`.
std::string to_string(const ExId& id);

/// `s`, `e`, or the element as in `7@01ab`, after a minus for `MoveCursor::Before`.
std::string to_string(const Cursor& cursor);

/// `OpId(7, 0)`, as error texts show it.
std::string debug_string(OpId id);

/// `ActorID("01ab")`, as reports show it.
std::string debug_string(const ActorId& actor);

} // namespace lattiq

template <>
struct std::hash<lattiq::OpId> {
    size_t operator()(lattiq::OpId id) const noexcept { return size_t{id.actor} << 32 | id.counter; }
};

template <>
struct std::hash<lattiq::ObjId> {
    size_t operator()(lattiq::ObjId obj) const noexcept { return std::hash<lattiq::OpId>{}(obj.id); }
};

template <>
struct std::hash<lattiq::ElemId> {
    size_t operator()(lattiq::ElemId elem) const noexcept { return std::hash<lattiq::OpId>{}(elem.id); }
};

template <>
struct std::hash<lattiq::ChangeHash> {
    size_t operator()(const lattiq::ChangeHash& hash) const noexcept {
        size_t word = 0;
        std::memcpy(&word, hash.bytes.data(), sizeof word);
        return word;
    }
};
