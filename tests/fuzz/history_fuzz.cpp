// Replicated histories, changed where bytes never reach: a history of three actors is taken apart into its changes,
// the input edits their operations, predecessors and dependencies and the order they arrive in, and the engine's own
// writer puts each together again, so that every change has a valid checksum and hash. Whatever is accepted must
// be accepted in every order and give the same heads and content; it is then edited, saved and loaded again, and
// every save must load.

#include "fuzz/object_edits.h"
#include "lattiq/autocommit.h"
#include "lattiq/change_draft.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <variant>

namespace {

using namespace lattiq;
using namespace lattiq::test;

[[noreturn]] void finding(const char* what, const std::string& error) {
    std::fprintf(stderr, "%s: %s\n", what, error.c_str());
    std::abort();
}

const std::vector<ActorId>& table() {
    static const std::vector<ActorId> actors = {ActorId(Bytes{0xaa}), ActorId(Bytes{0xbb}), ActorId(Bytes{0xcc})};
    return actors;
}

/// aa's first change, then bb's and cc's concurrent edits of it, then aa's after both.
const std::vector<Change>& base_changes() {
    static const std::vector<Change> changes = [] {
        std::vector<Change> made;
        auto commit = [&](AutoCommit& doc) { made.push_back(*Change::from_bytes(doc.commit_change({})->bytes)); };
        AutoCommit aa;
        aa.set_actor(table()[0]);
        const ExId text = *aa.put_object({}, std::string("text"), ObjType::Text);
        (void)aa.splice_text(text, 0, 0, "hello");
        const ExId list = *aa.put_object({}, std::string("list"), ObjType::List);
        (void)aa.insert(list, 0, int64_t{1});
        (void)aa.insert(list, 1, 2.5);
        (void)aa.put({}, std::string("count"), Counter{3, 3});
        const ExId map = *aa.put_object({}, std::string("map"), ObjType::Map);
        (void)aa.put(map, std::string("a"), std::string("x"));
        commit(aa);
        const Bytes first = aa.save();
        AutoCommit bb = *AutoCommit::load(first);
        bb.set_actor(table()[1]);
        (void)bb.splice_text(text, 1, 2, "EL");
        (void)bb.remove(list, size_t{0});
        (void)bb.increment({}, std::string("count"), 2);
        (void)bb.put(map, std::string("a"), int64_t{-4});
        commit(bb);
        AutoCommit cc = *AutoCommit::load(first);
        cc.set_actor(table()[2]);
        (void)cc.splice_text(text, 5, 0, " there");
        (void)cc.insert(list, 1, true);
        (void)cc.put({}, std::string("flag"), false);
        commit(cc);
        (void)aa.apply_changes({made[1], made[2]});
        (void)aa.splice_text(text, 0, 1, "J");
        (void)aa.put(map, std::string("b"), std::string("y"));
        commit(aa);
        return made;
    }();
    return changes;
}

/// The values and map keys that edits put in, besides those of the changes.
const std::vector<ScalarValue>& values() {
    static const std::vector<ScalarValue> pool = {ScalarValue(std::string("v")), ScalarValue(int64_t{9}),
                                                  ScalarValue(Counter{1, 1}), ScalarValue(Null{})};
    return pool;
}
constexpr std::string_view kKeys[] = {"text", "list", "count", "map", "a", "z"};

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return next_ >= size_; }
    size_t take(size_t bound) { return bound == 0 || empty() ? 0 : data_[next_++] % bound; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t next_ = 0;
};

/// A change to be written: its draft, and its dependencies as positions among the drafts before it.
struct Draft {
    ChangeDraft change;
    std::vector<size_t> deps;
};

std::vector<Draft> drafts_of_base() {
    std::vector<Draft> drafts;
    const std::vector<Change>& changes = base_changes();
    for (const Change& change : changes) {
        Draft draft{draft_of(change, table()), {}};
        for (const ChangeHash& dep : change.deps())
            for (size_t i = 0; i < changes.size(); ++i)
                if (changes[i].hash() == dep)
                    draft.deps.push_back(i);
        drafts.push_back(std::move(draft));
    }
    return drafts;
}

/// An id that one of the changes made, or none.
OpId some_id(Reader& in, const std::vector<Draft>& drafts) {
    const Draft& draft = drafts[in.take(drafts.size())];
    if (draft.change.ops.empty() || in.take(8) == 0)
        return {};
    const size_t index = in.take(draft.change.ops.size());
    return {static_cast<uint32_t>(draft.change.start_op + index), static_cast<ActorIdx>(draft.change.actor)};
}

void mutate_op(Reader& in, std::vector<Draft>& drafts, OpDraft& op) {
    switch (in.take(10)) {
    case 0: op.op.action = static_cast<Action>(in.take(8)); break;
    case 1: op.op.insert = !op.op.insert; break;
    case 2: op.op.obj = ObjId{some_id(in, drafts)}; break;
    case 3:
        if (in.take(2) == 0)
            op.op.key = KeyRef::map(kKeys[in.take(std::size(kKeys))]);
        else
            op.op.key = KeyRef::seq({some_id(in, drafts)});
        break;
    case 4: op.op.value = ScalarRef::of(values()[in.take(values().size())]); break;
    case 5:
        op.pred.push_back(some_id(in, drafts));
        std::ranges::sort(op.pred);
        break;
    case 6:
        if (!op.pred.empty())
            op.pred.erase(op.pred.begin() + static_cast<ptrdiff_t>(in.take(op.pred.size())));
        break;
    case 7:
        if (!op.pred.empty())
            op.pred.push_back(op.pred[in.take(op.pred.size())]);
        std::ranges::sort(op.pred);
        break;
    case 8: op.op.expand = !op.op.expand; break;
    default: op.op.mark_name = in.take(2) == 0 ? NullableText() : NullableText(std::string_view("bold")); break;
    }
}

/// Edits the drafts and the order in which they arrive.
void mutate(Reader& in, std::vector<Draft>& drafts, std::vector<size_t>& arrival) {
    for (size_t edits = 0; edits < 24 && !in.empty(); ++edits) {
        const size_t which = in.take(drafts.size());
        Draft& draft = drafts[which];
        std::vector<OpDraft>& ops = draft.change.ops;
        switch (in.take(8)) {
        case 0:
        case 1:
        case 2:
            if (!ops.empty())
                mutate_op(in, drafts, ops[in.take(ops.size())]);
            break;
        case 3:
            if (which > 0) {
                draft.deps.push_back(in.take(which));
                std::ranges::sort(draft.deps);
            }
            break;
        case 4:
            if (!draft.deps.empty())
                draft.deps.erase(draft.deps.begin() + static_cast<ptrdiff_t>(in.take(draft.deps.size())));
            break;
        case 5:
            if (!ops.empty()) {
                const auto at = ops.begin() + static_cast<ptrdiff_t>(in.take(ops.size()));
                if (in.take(2) == 0)
                    ops.erase(at);
                else
                    ops.insert(at, *at);
            }
            break;
        case 6: draft.change.start_op = std::max<uint64_t>(1, draft.change.start_op + in.take(5) - 2); break;
        default: std::swap(arrival[in.take(arrival.size())], arrival[in.take(arrival.size())]); break;
        }
    }
}

/// Every value reachable from the root, by path.
using Content = std::vector<std::pair<std::string, Value>>;

Content content(const AutoCommit& doc) {
    Content found;
    std::vector<std::pair<std::string, ExId>> objects{{"", ExId{}}};
    for (size_t next = 0; next < objects.size() && next < 256; ++next) {
        const std::string path = objects[next].first;
        const ExId obj = objects[next].second;
        auto visit = [&](const std::string& at, const Prop& prop) {
            const auto value = doc.get(obj, prop);
            if (!value || !*value)
                return;
            found.emplace_back(at, (*value)->value);
            if (std::holds_alternative<ObjType>((*value)->value))
                objects.emplace_back(at, (*value)->id);
        };
        for (const std::string& key : doc.keys(obj))
            visit(path + "/" + key, Prop(key));
        const size_t length = doc.length(obj);
        for (size_t i = 0; i < length && i < 64; ++i)
            visit(path + "/" + std::to_string(i), Prop(i));
        if (const auto text = doc.text(obj))
            found.emplace_back(path + "#", ScalarValue(*text));
    }
    return found;
}

/// Edits every object once, then saves in full and incrementally; every save must load with the same heads.
void edit_and_save(AutoCommit& doc) {
    std::vector<ExId> objects{ExId{}};
    for (const std::string& key : doc.keys({}))
        if (const auto value = doc.get({}, Prop(key)); value && *value)
            if (std::holds_alternative<ObjType>((*value)->value))
                objects.push_back((*value)->id);
    for (const ExId& obj : objects)
        edit_every_way(doc, obj);
    doc.commit();
    const Bytes full = doc.save();
    auto reloaded = AutoCommit::load(full);
    if (!reloaded)
        finding("a full save does not load", reloaded.error().message);
    if (reloaded->get_heads() != doc.get_heads())
        finding("a full save holds other heads", "");
    AutoCommit rebuilt;
    if (auto loaded = rebuilt.load_incremental(doc.save_after({})); !loaded)
        finding("the saved changes do not load", loaded.error().message);
    if (rebuilt.get_heads() != doc.get_heads() || content(rebuilt) != content(doc))
        finding("the saved changes hold another document", "");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (spdlog::set_level(spdlog::level::off), true);
    (void)quiet;
    Reader in(data, size);
    std::vector<Draft> drafts = drafts_of_base();
    std::vector<size_t> arrival(drafts.size());
    for (size_t i = 0; i < arrival.size(); ++i)
        arrival[i] = i;
    mutate(in, drafts, arrival);

    // Written in dependency order, as each needs the hashes of those before it. One the reader refuses never
    // arrives.
    std::vector<std::optional<Change>> changes;
    for (Draft& draft : drafts) {
        draft.change.deps.clear();
        for (const size_t dep : draft.deps)
            draft.change.deps.push_back(changes[dep] ? changes[dep]->hash() : ChangeHash{});
        std::vector<ChangeHash>& deps = draft.change.deps;
        std::sort(deps.begin(), deps.end());
        deps.erase(std::unique(deps.begin(), deps.end()), deps.end());
        auto read = Change::from_bytes(write_draft(draft.change, table()).bytes);
        changes.push_back(read ? std::optional(std::move(*read)) : std::nullopt);
    }

    // One at a time, in the order of arrival.
    AutoCommit first;
    for (const size_t i : arrival)
        if (changes[i])
            (void)first.apply_changes({*changes[i]});
    std::vector<Change> accepted;
    for (const std::optional<Change>& change : changes)
        if (change && first.has_change(change->hash()))
            accepted.push_back(*change);

    // The accepted changes in other orders, one at a time, and all at once.
    const std::vector<ChangeHash> heads = first.get_heads();
    const Content expected = content(first);
    for (const bool reversed : {false, true}) {
        AutoCommit other;
        std::vector<Change> order = accepted;
        if (reversed)
            std::ranges::reverse(order);
        for (const Change& change : order)
            if (auto applied = other.apply_changes({change}); !applied)
                finding("an accepted change is refused in another order", applied.error().message);
        if (other.get_heads() != heads || content(other) != expected)
            finding("the same changes in another order give another document", "");
    }
    AutoCommit together;
    if (auto applied = together.apply_changes(accepted); !applied)
        finding("the accepted changes are refused together", applied.error().message);
    if (together.get_heads() != heads || content(together) != expected)
        finding("the changes applied together give another document", "");

    edit_and_save(first);
    return 0;
}
