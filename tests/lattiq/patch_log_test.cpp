/*
 * Drives a patch log and a mark state machine by hand and checks the events they yield. An op id
 * pairs a counter with an index into the log's actor table, so when that table changes, the ids in
 * events, object references and the exposed set must move together. Branches record on their own
 * and are merged back.
 */
#include "lattiq/patch_log.h"
#include "lattiq/stored_bytes.h"

namespace lattiq::test {
namespace {

const ActorId kA = actor_from_hex("0a");
const ActorId kB = actor_from_hex("0b");
const ActorId kC = actor_from_hex("0c");
const MarkSet kBold = {{"bold", true}};

LoggedValue map_made_by(OpId id) {
    return {{hydrate::Map()}, id};
}

TEST(MarkStateMachine, TheGreatestOpenBeginOfANameDecides) {
    MarkStateMachine marks;
    EXPECT_TRUE(marks.mark_begin({5, 0}, {"bold", true}));
    const SharedMarks handed_out = marks.current();
    // A repeated id is ignored: had it replaced the first value, the fall back to {5, 0} below
    // would count as a change. {5, 1} then takes over, but with an equal value, so it returns
    // false.
    EXPECT_FALSE(marks.mark_begin({5, 0}, {"bold", false}));
    EXPECT_FALSE(marks.mark_begin({3, 0}, {"bold", false}));
    EXPECT_FALSE(marks.mark_begin({5, 1}, {"bold", true}));
    EXPECT_TRUE(marks.mark_begin({7, 0}, {"bold", Null{}}));
    EXPECT_EQ(*marks.current(), (MarkSet{{"bold", Null{}}}));
    EXPECT_EQ(marks.in_force(), nullptr);
    EXPECT_EQ(*handed_out, kBold);

    // An end carries its begin's counter plus one: {8, 0} closes {7, 0}, and {99, 0} closes
    // nothing. Once {5, 1} and {5, 0} are closed too, {3, 0} decides.
    EXPECT_FALSE(marks.mark_end({99, 0}));
    EXPECT_TRUE(marks.mark_end({8, 0}));
    EXPECT_FALSE(marks.mark_end({6, 1}));
    EXPECT_TRUE(marks.mark_end({6, 0}));
    EXPECT_EQ(*marks.in_force(), (MarkSet{{"bold", false}}));
}

TEST(PatchLog, JoinsTouchingMarksOfOneObjectOnly) {
    PatchLog log = PatchLog::active();
    log.mark({{1, 0}}, 0, 3, kBold);
    log.mark({{1, 0}}, 3, 2, kBold);
    // Index 5 is a gap, so this becomes a second item of the same event.
    log.mark({{1, 0}}, 6, 1, kBold);
    log.mark({{2, 0}}, 7, 1, kBold);
    ASSERT_EQ(log.events().size(), 2U);
    EXPECT_EQ(std::get<event::Mark>(log.events()[0].event).marks.marks.at("bold"),
              (std::vector<MarkAccItem>{{0, 5, true}, {6, 1, true}}));
}

TEST(PatchLog, AReplacementInATextIsADeleteAndASplice) {
    PatchLog log = PatchLog::active();
    log.replace_seq({{{1, 0}}, ObjType::Text}, 4, {ScalarValue("é")}, {{ScalarValue(Counter{})}, {2, 0}}, true,
                    TextEncoding::Utf8CodeUnit, nullptr);
    ASSERT_EQ(log.events().size(), 2U);
    EXPECT_EQ(std::get<event::DeleteSeq>(log.events()[0].event).num, 2U);
    EXPECT_EQ(std::get<event::Splice>(log.events()[1].event).text, "\uFFFC");
    EXPECT_TRUE(log.exposed().empty());
}

TEST(PatchLog, FollowsTheActorTableOfItsOwnDocument) {
    PatchLog log = PatchLog::active();
    must(log.migrate_actors(std::vector{kB, kC}));
    log.put_map({}, "key", map_made_by({5, 1}), true);
    log.delete_map({{5, 1}}, "key");

    // kC moves from index 1 to 2, so {5, 1} becomes {5, 2}; the root id stays.
    must(log.migrate_actors(std::vector{kA, kB, kC}));
    EXPECT_EQ(log.events()[0].obj, ObjId{});
    EXPECT_EQ(std::get<event::PutMap>(log.events()[0].event).id, (OpId{5, 2}));
    EXPECT_EQ(log.events()[1].obj.id, (OpId{5, 2}));
    EXPECT_EQ(log.exposed(), (std::set<OpId>{{5, 2}}));
    EXPECT_EQ(log.migrate_actors(std::vector{kC}).error().kind, ErrorKind::PatchLogMismatch);
}

TEST(PatchLog, ForgetsAnActorWhoseFirstTransactionCameToNothing) {
    PatchLog log = PatchLog::active();
    must(log.begin_transaction(std::vector{kA, kB}, 0, 1));
    PatchLog branch = log.branch();
    branch.put_map({}, "gone", map_made_by({2, 0}), true);
    branch.delete_map({{2, 0}}, "gone");
    branch.put_map({}, "kept", map_made_by({1, 1}), true);
    log.merge(std::move(branch));
    // The final table lacks kA, so both events that rest on {2, 0} go, and kB slides from index 1
    // to 0.
    log.finish_transaction(std::vector{kB});

    EXPECT_EQ(log.actors(), std::vector{kB});
    ASSERT_EQ(log.events().size(), 1U);
    EXPECT_EQ(std::get<event::PutMap>(log.events()[0].event).id, (OpId{1, 0}));
    EXPECT_EQ(log.exposed(), (std::set<OpId>{{1, 0}}));
}

TEST(PatchLog, AnInactiveLogRecordsNothing) {
    PatchLog branch = PatchLog::inactive().branch();
    branch.put_map({}, "key", map_made_by({1, 0}), true);
    branch.mark({{1, 0}}, 0, 1, kBold);
    EXPECT_TRUE(branch.events().empty());
    EXPECT_TRUE(branch.exposed().empty());
}

} // namespace
} // namespace lattiq::test
