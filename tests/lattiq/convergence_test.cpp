/*
 * Runs three replicas through seeded random edits and partial, shuffled exchanges of changes, then
 * syncs them fully and expects the same content, heads and stored operations in each. The content
 * is also compared with a small model that rebuilds the result from the saved changes alone, so
 * replicas that agree on a wrong answer still fail. Both sides render to one string format, which
 * keeps the comparison a plain string match. The fixed tests that follow cover patch logs, changes
 * that wait for a dependency, and the events logged when remote changes meet a conflict.
 */
#include "lattiq/autocommit.h"
#include "lattiq/document.h"
#include "lattiq/stored_bytes.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace lattiq::test {
namespace {

// A failed read and a missing value both give "-", and an object gives only its type name, so what
// is inside it has to be compared separately.
std::string describe(const Result<std::optional<TaggedValue>>& value) {
    if (!value || !*value)
        return "-";
    if (const auto* type = std::get_if<ObjType>(&(*value)->value))
        return std::string(to_string(*type));
    const auto& scalar = std::get<ScalarValue>((*value)->value);
    if (const auto* text = std::get_if<std::string>(&scalar))
        return *text;
    if (const auto* number = std::get_if<int64_t>(&scalar))
        return std::to_string(*number);
    return "?";
}

/// Everything a reader sees of the documents these tests make.
std::string content(const AutoCommit& doc, const ExId& list, const ExId& text) {
    // This must match modelled_content character for character: with k1 at 7 and a list of 4 and
    // 9, the string has "k1=7;" among the keys, then "[4,9,] " and the text. The model lists keys
    // in std::map order, so doc.keys has to give them sorted as well.
    std::string out;
    for (const std::string& key : doc.keys({}))
        out += key + "=" + describe(doc.get({}, key)) + ";";
    out += "[";
    for (size_t i = 0; i < doc.length(list); ++i)
        out += describe(doc.get(list, i)) + ",";
    return out + "] " + must(doc.text(text));
}

/// An operation id that does not depend on any actor table.
using GlobalId = std::pair<uint32_t, ActorId>;

// One stored operation with its ids made global. A default id in obj means the root, and a default
// id in elem means the head of a sequence.
struct ModelOp {
    GlobalId id;
    GlobalId obj;
    std::optional<std::string> key;
    GlobalId elem;
    bool insert = false;
    bool is_delete = false;
    std::string value;
};

/// What the changes should come to by the plain rules: of the values not overwritten the greatest id wins, and
/// the inserts after one element follow it by descending id.
std::string modelled_content(ByteView saved) {
    std::vector<ModelOp> ops;
    std::set<GlobalId> overwritten;
    for (const Change& change : changes_in(saved)) {
        // Operation ids in a change index this table: 0 is the change's own actor, 1 the first of
        // the others. The same index can mean another actor in the next change, so ids are
        // compared only after global has resolved them.
        std::vector<ActorId> actors{change.actor()};
        actors.insert(actors.end(), change.other_actors().begin(), change.other_actors().end());
        const auto global = [&](OpId id) {
            return id.counter == 0 ? GlobalId{} : GlobalId{id.counter, actors[id.actor]};
        };
        ChangeOpsIter stored = change.iter_ops();
        while (const OpBuilder* op = stored.next()) {
            ModelOp model{global(op->id),
                          global(op->obj.id),
                          std::nullopt,
                          global(op->key.elem.id),
                          op->insert,
                          op->is_delete(),
                          {}};
            if (op->key.map_key)
                model.key = std::string(*op->key.map_key);
            const ScalarValue value = op->value.to_owned();
            // These texts have to equal what describe prints. Integers, strings and object types
            // are covered, which is all that Replicas::edit writes; a new kind of value there
            // needs a branch here too.
            if (const auto* number = std::get_if<int64_t>(&value))
                model.value = std::to_string(*number);
            else if (const auto* text = std::get_if<std::string>(&value))
                model.value = *text;
            else if (const auto type = made_type(op->action))
                model.value = std::string(to_string(*type));
            // An operation names the ids it replaces. The set is complete only once every change
            // has been read, so winners are picked in a second pass.
            for (const OpId pred : op->pred)
                overwritten.insert(global(pred));
            ops.push_back(std::move(model));
        }
    }
    // The maps below point into ops, which must not grow from here on.
    std::map<std::string, const ModelOp*> winners;
    std::map<GlobalId, std::vector<const ModelOp*>> children;
    std::map<GlobalId, GlobalId> sequence_of;
    for (const ModelOp& op : ops) {
        if (op.insert) {
            children[op.elem].push_back(&op);
            continue;
        }
        // A delete never wins a key itself; its effect is already in overwritten. Keys inside
        // nested objects are left out, as content reads only the root's.
        if (op.is_delete || overwritten.contains(op.id) || !op.key || op.obj != GlobalId{})
            continue;
        // A new key starts as a null pointer. Ids compare by counter and then by actor, so 7@aa
        // beats 5@cc, while 5@cc beats 5@aa.
        const ModelOp*& winner = winners[*op.key];
        if (winner == nullptr || winner->id < op.id)
            winner = &op;
    }
    std::string out;
    GlobalId list;
    GlobalId text;
    for (const auto& [key, op] : winners) {
        out += key + "=" + op->value + ";";
        if (key == "list")
            list = op->id;
        if (key == "text")
            text = op->id;
    }
    // Depth first from the head, each element's followers by descending id.
    const auto walk = [&](GlobalId obj) {
        std::vector<std::string> visible;
        std::vector<GlobalId> stack{GlobalId{}};
        while (!stack.empty()) {
            const GlobalId at = stack.back();
            stack.pop_back();
            // The list and the text share the default id as their head, so the followers found
            // there are mixed and must be filtered by object. Working on a copy keeps the map
            // whole for the second walk.
            auto next = children[at];
            std::erase_if(next, [&](const ModelOp* op) { return op->obj != obj; });
            // Sorted ascending because the stack reverses it: with followers 3@aa and 5@bb, 5@bb
            // is pushed last, popped first, and its own followers come out before 3@aa.
            std::ranges::sort(next, [](const ModelOp* a, const ModelOp* b) { return a->id < b->id; });
            for (const ModelOp* op : next)
                stack.push_back(op->id);
            if (at != GlobalId{}) {
                const auto op = std::ranges::find(ops, at, &ModelOp::id);
                // A deleted element is not shown, but its followers were pushed above and keep
                // their place.
                if (!overwritten.contains(at))
                    visible.push_back(op->value);
            }
        }
        return visible;
    };
    out += "[";
    for (const std::string& value : walk(list))
        out += value + ",";
    out += "] ";
    for (const std::string& value : walk(text))
        out += value;
    return out;
}

// Three replicas that begin from one saved change, so list_ and text_ name the same objects in
// each of them. Their actors are fixed because the actor decides between equal counters.
class Replicas {
public:
    explicit Replicas(uint32_t seed) : random_(seed) {
        AutoCommit first;
        first.set_actor(actor_from_hex("aa"));
        list_ = must(first.put_object({}, std::string("list"), ObjType::List));
        text_ = must(first.put_object({}, std::string("text"), ObjType::Text));
        first.commit();
        const Bytes saved = first.save();
        replicas_.push_back(std::move(first));
        for (const char* actor : {"bb", "cc"}) {
            replicas_.push_back(must(AutoCommit::load(saved)));
            replicas_.back().set_actor(actor_from_hex(actor));
        }
    }

    // Makes one to four random edits and commits them as one change. With only four keys,
    // concurrent writes to the same key are frequent.
    void edit(AutoCommit& doc) {
        const int edits = pick(1, 4);
        for (int i = 0; i < edits; ++i) {
            const std::string key = "k" + std::to_string(pick(0, 3));
            switch (pick(0, 5)) {
            case 0: must(doc.put({}, key, int64_t{pick(0, 9)})); break;
            case 1: must(doc.remove({}, key)); break;
            case 2: must(doc.insert(list_, pick(0, static_cast<int>(doc.length(list_))), int64_t{pick(0, 99)})); break;
            case 3:
                // An empty list is skipped, since pick(0, -1) would be an invalid range.
                if (doc.length(list_) > 0)
                    must(doc.remove(list_, size_t(pick(0, static_cast<int>(doc.length(list_)) - 1))));
                break;
            case 4: {
                const auto length = static_cast<int>(doc.length(text_));
                const int at = pick(0, length);
                // The delete count stops at the end of the text: with length 5 and at 4, at most
                // one element goes.
                must(doc.splice_text(text_, size_t(at), pick(0, std::min(2, length - at)),
                                     std::string(size_t(pick(0, 3)), static_cast<char>('a' + pick(0, 25)))));
                break;
            }
            default: {
                // Erasing a single byte removes a whole character here because the edits only ever
                // write ASCII letters.
                std::string text = must(doc.text(text_));
                if (!text.empty())
                    text.erase(size_t(pick(0, static_cast<int>(text.size()) - 1)), 1);
                must(doc.update_text(text_, text + static_cast<char>('A' + pick(0, 25))));
            }
            }
        }
        doc.commit();
    }

    /// Sends some of one replica's changes to another, shuffled and some twice.
    void exchange() {
        const size_t from = size_t(pick(0, 2));
        // Adding 1 or 2 modulo 3 never gives from again: 2 + 2 becomes 1.
        const size_t to = (from + size_t(pick(1, 2))) % 3;
        std::vector<Change> changes = changes_in(replicas_[from].save_after({}));
        std::shuffle(changes.begin(), changes.end(), random_);
        // Drops up to half of the shuffled changes, so of five at least three are sent. The
        // receiver can thus get a change before one it depends on and has to hold it back.
        changes.erase(changes.end() - pick(0, static_cast<int>(changes.size()) / 2), changes.end());
        if (!changes.empty())
            changes.push_back(changes.front());
        must(replicas_[to].apply_changes(std::move(changes)));
    }

    void sync_all() {
        // In the first round replica 2 gathers the changes of 0 and 1, then hands them all back.
        // The second round merges replicas that should already agree.
        for (size_t round = 0; round < 2; ++round) {
            for (size_t from = 0; from < 3; ++from) {
                for (size_t to = 0; to < 3; ++to) {
                    if (from != to)
                        must(replicas_[to].merge(replicas_[from]));
                }
            }
        }
    }

    // Both ends are included, and low must not exceed high. All choices draw on one generator, so
    // adding or moving a call changes the run of every seed.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::vector<AutoCommit> replicas_;
    ExId list_;
    ExId text_;

private:
    std::mt19937 random_;
};

class Convergence : public ::testing::TestWithParam<uint32_t> {};

TEST_P(Convergence, ReplicasAgreeAfterExchangingEverything) {
    Replicas sites(GetParam());
    for (int step = 0; step < 40; ++step) {
        if (sites.pick(0, 2) == 0)
            sites.exchange();
        else
            sites.edit(sites.replicas_[size_t(sites.pick(0, 2))]);
    }
    sites.sync_all();

    AutoCommit& first = sites.replicas_[0];
    const std::string expected = content(first, sites.list_, sites.text_);
    // Only the first replica is held against the model; the others are tied to it through the same
    // expected string.
    EXPECT_EQ(modelled_content(first.save_after({})), expected);
    for (AutoCommit& replica : sites.replicas_) {
        EXPECT_EQ(content(replica, sites.list_, sites.text_), expected);
        EXPECT_EQ(replica.get_heads(), sites.replicas_[0].get_heads());
        // Stricter than equal content: the operations must also be stored in the same order and
        // encoding, whatever order the changes arrived in.
        EXPECT_EQ(replica.document().ops().export_columns().data, first.document().ops().export_columns().data);
        EXPECT_TRUE(replica.document().queue().empty());

        // Every change comes back from the saved snapshot with its hash, rebuilt or named by the hashes kept beside it.
        const Bytes saved = replica.save();
        const std::vector<ChangeHash> hashes = replica.document().history().hashes();
        AutoCommit loaded = must(AutoCommit::load(saved));
        AutoCommit named = must(AutoCommit::load(saved, hashes));
        EXPECT_EQ(content(loaded, sites.list_, sites.text_), expected);
        EXPECT_EQ(loaded.save_after({}), replica.save_after({}));
        EXPECT_EQ(named.save_after({}), replica.save_after({}));
        EXPECT_EQ(named.document().history().hashes(), hashes);
        EXPECT_EQ(named.save(), saved);
    }
}

// The upper bound is excluded, so the seeds are 1 to 20.
INSTANTIATE_TEST_SUITE_P(Seeds, Convergence, ::testing::Range(1u, 21u));

TEST(Convergence, ActivePatchLogSeesWhatChangesDid) {
    AutoCommit source;
    source.set_actor(actor_from_hex("bb"));
    must(source.put({}, std::string("k"), std::string("v")));
    source.commit();
    Lattiq target;
    PatchLog log = PatchLog::active();
    must(target.apply_changes(changes_in(source.save_after({})), &log));
    ASSERT_EQ(log.events().size(), 1u);
    const auto* put = std::get_if<event::PutMap>(&log.events()[0].event);
    ASSERT_NE(put, nullptr);
    EXPECT_EQ(put->key, "k");

    // A log that followed another document's actors is refused before anything is applied.
    AutoCommit other;
    other.set_actor(actor_from_hex("cc"));
    must(other.put({}, std::string("x"), int64_t{1}));
    other.commit();
    Lattiq third;
    must(third.apply_changes(changes_in(other.save_after({}))));
    // The log already follows the actors of target, while third knows only cc. Just the first 20
    // characters of the message are compared.
    EXPECT_EQ(error_text(third.apply_changes(changes_in(source.save_after({})), &log)).substr(0, 20),
              "patch logs cannot be");
    EXPECT_EQ(third.history().size(), 1u);

    PatchLog loaded = PatchLog::active();
    LoadOptions options;
    options.patch_log = &loaded;
    must(Lattiq::load(source.save(), options));
    EXPECT_EQ(loaded.events().size(), 1u);
}

TEST(Convergence, ChangeMissingItsDependencyWaitsThroughSaveAndLoad) {
    AutoCommit source;
    must(source.put({}, std::string("a"), int64_t{1}));
    source.commit();
    must(source.put({}, std::string("b"), int64_t{2}));
    source.commit();
    std::vector<Change> changes = changes_in(source.save_after({}));
    ASSERT_EQ(changes.size(), 2u);

    AutoCommit target;
    // Only the second change is given, so nothing becomes visible; it must wait in the queue and
    // survive the save and load below.
    must(target.apply_changes({changes[1]}));
    EXPECT_EQ(target.length({}), 0u);
    AutoCommit reloaded = must(AutoCommit::load(target.save()));
    EXPECT_EQ(reloaded.document().queue().changes().size(), 1u);
    // The first change releases the waiting one, so both keys appear from this one call.
    must(reloaded.apply_changes({changes[0]}));
    EXPECT_EQ(reloaded.length({}), 2u);
    EXPECT_EQ(reloaded.get_heads(), source.get_heads());
}

// A base without changes gives a fresh document, which shares no history with the base.
AutoCommit replica_of(AutoCommit& base, const std::string& actor) {
    AutoCommit replica = base.get_heads().empty() ? AutoCommit() : must(AutoCommit::load(base.save()));
    replica.set_actor(actor_from_hex(actor));
    return replica;
}

/// The changes of `doc` that `base` lacks.
std::vector<Change> changes_after(AutoCommit& doc, AutoCommit& base) {
    return changes_in(doc.save_after(base.get_heads()));
}

TEST(RemotePatches, WinnerDeletedBesideAConcurrentLowerPutLogsThatPut) {
    AutoCommit base;
    base.set_actor(actor_from_hex("aa"));
    for (const char* key : {"p1", "p2", "p3", "p4", "p5", "p6", "k"})
        must(base.put({}, std::string(key), std::string("x")));
    base.commit();
    // The winner is 7@aa; one replica deletes it, another, which never saw it, puts 5@cc.
    AutoCommit deleting = replica_of(base, "bb");
    must(deleting.remove({}, std::string("k")));
    deleting.commit();
    AutoCommit empty;
    AutoCommit concurrent = replica_of(empty, "cc");
    // Starting from an empty document, q1 to q4 take counters 1 to 4 and k becomes 5@cc. That is
    // lower than 7@aa, as the counter counts before the actor.
    for (const char* key : {"q1", "q2", "q3", "q4", "k"})
        must(concurrent.put({}, std::string(key), std::string("y")));
    concurrent.commit();

    Lattiq doc = must(Lattiq::load(base.save()));
    // The delete and the lower put go into one call, so the log must tell the end result: "x" is
    // replaced by "y", with no conflict left to flag.
    std::vector<Change> batch = changes_after(deleting, base);
    std::ranges::move(changes_in(concurrent.save_after({})), std::back_inserter(batch));
    PatchLog log = PatchLog::active();
    must(doc.apply_changes(std::move(batch), &log));
    std::vector<const event::PutMap*> puts;
    for (const PatchLog::Entry& entry : log.events()) {
        const auto* put = std::get_if<event::PutMap>(&entry.event);
        if (put != nullptr && put->key == "k")
            puts.push_back(put);
        EXPECT_FALSE(std::holds_alternative<event::FlagConflictMap>(entry.event));
    }
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(*puts[0]->value.scalar(), ScalarValue(std::string("y")));
    EXPECT_EQ(puts[0]->id.counter, 5u);
    EXPECT_FALSE(puts[0]->conflict);
}

TEST(RemotePatches, LowerOfTwoTextValuesOverwrittenLogsNothing) {
    AutoCommit base;
    base.set_actor(actor_from_hex("aa"));
    const ExId text = must(base.put_object({}, std::string("t"), ObjType::Text));
    must(base.splice_text(text, 0, 0, "ab"));
    base.commit();
    AutoCommit lower = replica_of(base, "bb");
    must(lower.put(text, size_t{0}, std::string("X")));
    lower.commit();
    AutoCommit higher = replica_of(base, "cc");
    // Both replicas continue from the same base, so the two puts have equal counters and cc wins
    // over bb, giving "Yb".
    must(higher.put(text, size_t{0}, std::string("Y")));
    higher.commit();
    Lattiq doc = must(Lattiq::load(base.save()));
    std::vector<Change> both = changes_after(lower, base);
    std::ranges::move(changes_after(higher, base), std::back_inserter(both));
    must(doc.apply_changes(std::move(both)));
    ASSERT_EQ(must(doc.text(text, nullptr)), "Yb");

    // The lower value's own replica deletes it; the higher one still stands.
    const std::vector<ChangeHash> seen = lower.get_heads();
    must(lower.splice_text(text, 0, 1, ""));
    lower.commit();
    PatchLog log = PatchLog::active();
    must(doc.apply_changes(changes_in(lower.save_after(seen)), &log));
    EXPECT_EQ(must(doc.text(text, nullptr)), "Yb");
    EXPECT_TRUE(log.events().empty());
}

TEST(RemotePatches, ListTellsOfEveryNewLoserMapAndTextOnlyOfTheFirst) {
    AutoCommit base;
    base.set_actor(actor_from_hex("aa"));
    const ExId list = must(base.put_object({}, std::string("l"), ObjType::List));
    must(base.insert(list, 0, int64_t{0}));
    const ExId text = must(base.put_object({}, std::string("t"), ObjType::Text));
    must(base.splice_text(text, 0, 0, "ab"));
    base.commit();
    // Concurrent puts with one counter each: the actor decides, and dd wins.
    std::vector<std::vector<Change>> puts;
    for (const char* actor : {"dd", "cc", "bb"}) {
        AutoCommit replica = replica_of(base, actor);
        must(replica.put(list, size_t{0}, std::string(actor)));
        must(replica.put({}, std::string("k"), std::string(actor)));
        must(replica.put(text, size_t{1}, std::string(actor)));
        replica.commit();
        puts.push_back(changes_after(replica, base));
    }
    Lattiq doc = must(Lattiq::load(base.save()));
    must(doc.apply_changes(puts[0]));
    // Each call changes the shared doc, so the order of calls matters: the second batch meets the
    // conflict that the first one made.
    const auto flags = [&](const std::vector<Change>& changes) {
        PatchLog log = PatchLog::active();
        must(doc.apply_changes(changes, &log));
        std::vector<std::pair<ObjId, Prop>> flagged;
        for (const PatchLog::Entry& entry : log.events()) {
            if (const auto* seq = std::get_if<event::FlagConflictSeq>(&entry.event))
                flagged.emplace_back(entry.obj, Prop(seq->index));
            else if (const auto* map = std::get_if<event::FlagConflictMap>(&entry.event))
                flagged.emplace_back(entry.obj, Prop(map->key));
            else
                ADD_FAILURE() << "event " << entry.event.index();
        }
        return flagged;
    };
    const ObjId list_id = must(doc.exid_to_obj(list)).id;
    const ObjId text_id = must(doc.exid_to_obj(text)).id;
    EXPECT_THAT(flags(puts[1]), ::testing::UnorderedElementsAre(std::pair(list_id, Prop(size_t{0})),
                                                                std::pair(ObjId{}, Prop(std::string("k"))),
                                                                std::pair(text_id, Prop(size_t{1}))));
    // The key and the text element were already in conflict after cc, so bb adds a flag for the
    // list alone.
    EXPECT_THAT(flags(puts[2]), ::testing::ElementsAre(std::pair(list_id, Prop(size_t{0}))));
    // The winning "dd" stands in place of "b" as one element, after "a".
    EXPECT_EQ(must(doc.text(text, nullptr)), "add");
}

} // namespace
} // namespace lattiq::test
