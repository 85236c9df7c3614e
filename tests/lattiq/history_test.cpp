/*
 * Builds small change histories and checks the graph that stores them and the queue that holds
 * changes until their dependencies are there. Changes carry no operations and are made by writing
 * and parsing real bytes, so their hashes are genuine and can serve as dependencies. The graph
 * numbers its nodes in the order they are added, and the tests use those numbers as indexes.
 * Results are compared with plain sets kept beside the graph or with small cases worked out by
 * hand.
 */
#include "lattiq/history/change_queue.h"
#include "lattiq/history/change_writer.h"
#include "lattiq/stored_bytes.h"

#include <gmock/gmock.h>

#include <random>
#include <set>

namespace lattiq::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The position here is the ActorIdx that the tests write into changes. A graph's own index for the
// same actor moves when actors are inserted or removed.
const std::vector<ActorId> kActors = {actor_from_hex("aa"), actor_from_hex("bb"), actor_from_hex("cc")};

/// A change without operations whose counters end at `max_op`.
Change change(ActorIdx actor, uint64_t seq, std::vector<ChangeHash> deps, uint64_t max_op) {
    BuildChangeMetadata meta;
    meta.actor = actor;
    meta.seq = seq;
    meta.max_op = max_op;
    // Start one past the end means no operations: for max_op 10 it is 11, and 10 - 11 + 1 = 0.
    meta.start_op = max_op + 1;
    return must(Change::from_bytes(write_change(meta, deps, {}, kActors).bytes));
}

// A graph and a simple model of it. changes[i] and ancestors[i] belong to node i, and ancestors[i]
// holds every node reachable from i, with i itself. The indexes agree only as long as changes
// enter the graph through add().
struct History {
    ChangeGraph graph{kActors.size()};
    Authors authors = Authors::with_actors(kActors.size());
    std::vector<Change> changes;
    std::vector<std::set<size_t>> ancestors;

    /// A change of `actor` after its previous one and after `others`.
    const Change& add(ActorIdx actor, const std::vector<size_t>& others) {
        std::vector<ChangeHash> deps;
        std::set<size_t> seen;
        uint64_t seq = 1;
        // Searches from the newest node down, so the first hit is the actor's latest change.
        // Depending on it keeps the actor's changes in one chain with seq 1, 2, 3 and on.
        for (size_t node = changes.size(); node-- > 0;) {
            if (graph.actor_of(static_cast<NodeIdx>(node)) == actor) {
                seq = changes[node].seq() + 1;
                deps.push_back(changes[node].hash());
                seen.insert(node);
                break;
            }
        }
        for (const size_t other : others) {
            // Skips a node drawn twice and the actor's previous change, which is a dependency
            // already.
            if (seen.insert(other).second)
                deps.push_back(changes[other].hash());
        }
        std::set<size_t> reachable{changes.size()};
        for (const size_t dep : seen)
            reachable.insert(ancestors[dep].begin(), ancestors[dep].end());
        changes.push_back(change(actor, seq, deps, changes.size() + 1));
        // add_change returns the hash of a missing dependency, so an empty result means that the
        // change went in.
        EXPECT_FALSE(graph.add_change(changes.back(), actor, authors).has_value());
        ancestors.push_back(std::move(reachable));
        // The reference points into a vector and may dangle after the next add().
        return changes.back();
    }
};

TEST(ChangeGraph, ClockAtHeadsIsWhatTheyReach) {
    std::mt19937 random(3);
    History history;
    for (int i = 0; i < 120; ++i) {
        std::vector<size_t> others;
        // The first change finds no others to depend on, and the check also keeps the modulo from
        // dividing by zero.
        for (int k = 0; k < 2 && !history.changes.empty(); ++k)
            others.push_back(random() % history.changes.size());
        history.add(static_cast<ActorIdx>(random() % 3), others);
    }
    for (int round = 0; round < 50; ++round) {
        std::vector<ChangeHash> heads;
        std::set<size_t> reachable;
        // Both heads may be the same node, or one may be an ancestor of the other; the set merges
        // what they share.
        for (int k = 0; k < 2; ++k) {
            const size_t node = random() % history.changes.size();
            heads.push_back(history.changes[node].hash());
            reachable.insert(history.ancestors[node].begin(), history.ancestors[node].end());
        }
        Clock expected{std::vector<uint32_t>(3, 0)};
        SeqClock seqs(3, 0);
        for (const size_t node : reachable) {
            const ActorIdx actor = history.graph.actor_of(static_cast<NodeIdx>(node));
            expected.max_ops[actor] = std::max(expected.max_ops[actor], history.graph.max_op_of(node));
            seqs[actor] = std::max(seqs[actor], static_cast<uint32_t>(history.changes[node].seq()));
        }
        EXPECT_EQ(history.graph.clock_at(heads), expected);
        // One seq per actor describes the reachable set exactly, because each change depends on
        // its actor's previous one: whoever reaches seq 5 of an actor also reaches 1 to 4.
        const std::vector<NodeIdx> uncovered = history.graph.get_build_indexes(seqs);
        // The right count together with no reachable node among them makes the result the exact
        // complement.
        EXPECT_EQ(uncovered.size(), history.changes.size() - reachable.size());
        for (const NodeIdx node : uncovered)
            EXPECT_FALSE(reachable.contains(node));
    }
}

TEST(ChangeGraph, HeadsAndRepeats) {
    History history;
    const Change& first = history.add(0, {});
    // Copied, since the next add() may move the changes that `first` refers to.
    const ChangeHash root = first.hash();
    history.add(1, {0});
    history.add(2, {0});
    EXPECT_EQ(history.graph.heads().size(), 2u);
    EXPECT_FALSE(history.graph.heads().contains(root));
    // Adding a known change again is no error and adds no node.
    EXPECT_FALSE(history.graph.add_change(history.changes[1], 1, history.authors).has_value());
    EXPECT_EQ(history.graph.size(), 3u);
    // Depends on both heads and so replaces them as the only one.
    history.add(0, {1, 2});
    EXPECT_THAT(history.graph.heads(), ElementsAre(history.changes[3].hash()));

    // One dependency is known and one is not. The unknown one is returned, and the graph stays as
    // it was.
    const Change unknown = change(1, 2, {history.changes[3].hash(), ChangeHash{{9}}}, 10);
    EXPECT_EQ(history.graph.add_change(unknown, 1, history.authors), ChangeHash{{9}});
    EXPECT_EQ(history.graph.size(), 4u);
    EXPECT_THAT(history.graph.get_build_indexes(SeqClock(3, 0)), ElementsAre(0, 1, 2, 3));
}

/// A change of actor 1 whose hash has `level` leading zero bytes, found by trying one time after another.
Change milestone(uint64_t seq, std::vector<ChangeHash> deps, size_t level) {
    BuildChangeMetadata meta;
    meta.actor = 1;
    meta.seq = seq;
    meta.start_op = seq;
    meta.max_op = seq - 1;
    // Each timestamp gives other bytes and thus another hash. Level 1 takes about 256 tries and
    // level 2 about 65,000, so a higher level would make the tests slow.
    for (;; ++meta.timestamp) {
        const WrittenChange written = write_change(meta, deps, {}, kActors);
        if (written.hash.fragment_level() == level)
            return must(Change::from_bytes(written.bytes));
    }
}

TEST(ChangeGraph, MilestonesMakeFragmentsThatHigherOnesReplace) {
    History history;
    history.add(0, {});
    EXPECT_THAT(history.graph.fragments(), IsEmpty());
    // Bypasses History::add(), so from here on history.changes no longer matches the nodes of the
    // graph.
    const auto add = [&](const Change& change, ActorIdx actor = 1) {
        EXPECT_FALSE(history.graph.add_change(change, actor, history.authors).has_value());
        return static_cast<NodeIdx>(history.graph.size() - 1);
    };
    const Change first = milestone(1, {history.changes[0].hash()}, 1);
    const NodeIdx a = add(first);
    const Change second = milestone(2, {first.hash()}, 1);
    const NodeIdx b = add(second);
    // The last part of a fragment is the highest seq reached for each actor: {1, 2, 0} is seq 1 of
    // aa, seq 2 of bb and nothing of cc.
    EXPECT_THAT(history.graph.fragments(),
                ElementsAre(FragmentNode{a, {}, {1, 1, 0}}, FragmentNode{b, {a}, {1, 2, 0}}));

    // A higher milestone takes the place of the lower ones it covers; the top follows the actors.
    history.graph.insert_actor(0);
    // Inserting at 0 moved every actor up by one, so bb, still 1 in kActors, is now 2 in the
    // graph.
    const NodeIdx c = add(milestone(3, {second.hash()}, 2), 2);
    EXPECT_THAT(history.graph.fragments(), ElementsAre(FragmentNode{c, {}, {0, 1, 3, 0}}));
    EXPECT_THAT(history.graph.fragment_top(), ElementsAre(0, 1, 3, 0));
    history.graph.remove_actor(0);
    EXPECT_THAT(history.graph.fragment_top(), ElementsAre(1, 3, 0));
}

TEST(ChangeGraph, ActorsComeAndGo) {
    History history;
    history.add(1, {});
    history.graph.insert_actor(0);
    EXPECT_EQ(history.graph.actor_of(0), 2u);
    // The change's actor moved from 1 to 2 and there are now four actors, which leaves 0, 1 and 3
    // without changes.
    EXPECT_THAT(history.graph.unused_actors(), ElementsAre(0, 1, 3));
    history.graph.remove_actor(0);
    EXPECT_EQ(history.graph.actor_of(0), 1u);
    EXPECT_THAT(history.graph.unused_actors(), ElementsAre(0, 2));
}

TEST(ChangeQueue, ReleasesInDependencyOrderAndKeepsWhatWaits) {
    ChangeGraph graph(3);
    Authors authors = Authors::with_actors(3);
    const Change c1 = change(0, 1, {}, 1);
    const Change c2 = change(0, 2, {c1.hash()}, 2);
    // Names c2 twice; the repeated dependency must not keep it waiting once c2 is there.
    const Change c3 = change(1, 1, {c2.hash(), c2.hash()}, 3);
    const Change lost = change(2, 1, {}, 9);
    const Change waits = change(2, 2, {lost.hash()}, 10);

    ChangeQueue queue;
    ChangeBatch batch;
    // Dependants come before what they depend on, and c1 comes twice: pushing an identical change
    // again is accepted, and it is released once.
    for (const Change& each : {c3, waits, c2, c1, c1})
        must(batch.push(each));
    queue.extend(std::move(batch));
    std::vector<ChangeHash> released;
    // The whole list is made before the loop adds anything to the graph, so changes that depend on
    // each other are released in a single call.
    for (const Change& ready : queue.pop_topo_sorted_ready(graph)) {
        released.push_back(ready.hash());
        // An empty result for each change shows that its dependencies came out before it. Only aa
        // and bb occur here, hence the two indexes.
        EXPECT_FALSE(graph.add_change(ready, ready.actor() == kActors[0] ? 0 : 1, authors).has_value());
    }
    EXPECT_THAT(released, ElementsAre(c1.hash(), c2.hash(), c3.hash()));
    ASSERT_EQ(queue.changes().size(), 1u);
    EXPECT_TRUE(queue.contains(waits.hash()));

    ChangeBatch late;
    must(late.push(lost));
    queue.extend(std::move(late));
    // The graph never received `lost`; `waits` is ready because `lost` is released ahead of it in
    // the same call.
    EXPECT_EQ(queue.pop_topo_sorted_ready(graph).size(), 2u);
    EXPECT_TRUE(queue.empty());
}

TEST(ChangeQueue, DuplicateSeqAndDroppedBranches) {
    ChangeBatch batch;
    const Change first = change(0, 1, {}, 1);
    must(batch.push(first));
    // Same actor and seq but another max_op, so it is a different change and not a repeat. The
    // batch keeps the first.
    EXPECT_EQ(error_text(batch.push(change(0, 1, {}, 5))), "duplicate seq 1 found for actor aa");
    EXPECT_EQ(batch.changes().size(), 1u);

    ChangeQueue queue;
    const Change second = change(0, 2, {first.hash()}, 2);
    const Change dependant = change(1, 1, {second.hash()}, 3);
    const Change other = change(2, 1, {}, 4);
    ChangeBatch all;
    for (const Change& each : {first, second, dependant, other})
        must(all.push(each));
    queue.extend(std::move(all));
    // Removes aa's changes from seq 2 on and whatever depends on them, here a change of bb. Seq 1
    // and the unrelated change of cc stay in their order.
    queue.remove_actor_branch_from(kActors[0], 2);
    ASSERT_EQ(queue.changes().size(), 2u);
    EXPECT_EQ(queue.changes()[0].hash(), first.hash());
    EXPECT_EQ(queue.changes()[1].hash(), other.hash());
    EXPECT_FALSE(queue.contains(dependant.hash()));
    // An actor with no changes in the queue leaves it untouched.
    queue.remove_actor_branch_from(actor_from_hex("dd"), 1);
    EXPECT_EQ(queue.changes().size(), 2u);
}

} // namespace
} // namespace lattiq::test
