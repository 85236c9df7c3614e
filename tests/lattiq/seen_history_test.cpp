// A change may refer only to what its own history holds, so that every replica accepts the same changes and holds
// the same content, whatever order they come in.

#include "lattiq/autocommit.h"
#include "lattiq/change_draft.h"
#include "lattiq/stored_bytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace lattiq::test {
namespace {

const std::vector<ActorId> kTable = {actor_from_hex("aa"), actor_from_hex("bb"), actor_from_hex("cc")};

/// The change that `actor` makes with `edit` on a copy of `base`.
Change edited(const Bytes& base, const std::string& actor, const std::function<void(AutoCommit&)>& edit) {
    AutoCommit doc = must(AutoCommit::load(base));
    doc.set_actor(actor_from_hex(actor));
    edit(doc);
    return must(Change::from_bytes(doc.commit_change({})->bytes));
}

Change written(const ChangeDraft& draft) {
    return must(Change::from_bytes(write_draft(draft, kTable).bytes));
}

struct Base {
    Bytes saved;
    ExId text;
};

/// aa's text "ab" and key k.
Base base() {
    AutoCommit doc;
    doc.set_actor(actor_from_hex("aa"));
    const ExId text = must(doc.put_object({}, std::string("t"), ObjType::Text));
    must(doc.splice_text(text, 0, 0, "ab"));
    must(doc.put({}, std::string("k"), int64_t{1}));
    doc.commit();
    return {doc.save(), text};
}

TEST(SeenHistory, ARepeatedPredecessorIsRefused) {
    const Base from = base();
    // The draft borrows the key from the change.
    const Change put =
        edited(from.saved, "bb", [](AutoCommit& doc) { must(doc.put({}, std::string("k"), int64_t{2})); });
    ChangeDraft draft = draft_of(put, kTable);
    ASSERT_EQ(draft.ops[0].pred.size(), 1u);
    draft.ops[0].pred.push_back(draft.ops[0].pred[0]);
    AutoCommit doc = must(AutoCommit::load(from.saved));
    EXPECT_EQ(error_text(doc.apply_changes({written(draft)})), "predecessors that are not strictly ascending");
    EXPECT_EQ(doc.save(), from.saved);
}

TEST(SeenHistory, ReferencesOutsideTheChangesHistoryAreRefusedInEveryOrder) {
    const Base from = base();
    // bb overwrites k, types "c" and makes the map m: cc refers to each of them without having seen bb's change.
    const Change seen = edited(from.saved, "bb", [&](AutoCommit& doc) {
        must(doc.put({}, std::string("k"), int64_t{2}));
        must(doc.splice_text(from.text, 2, 0, "c"));
        must(doc.put_object({}, std::string("m"), ObjType::Map));
    });
    const ChangeDraft by_bb = draft_of(seen, kTable);
    const OpId put_k = by_bb.ops[0].op.id;
    const OpId typed_c = by_bb.ops[1].op.id;
    const ObjId map_m{by_bb.ops[2].op.id};

    struct Reference {
        std::string what;
        std::function<void(AutoCommit&)> edit;
        std::function<void(OpDraft&)> aim;
    };
    const std::vector<Reference> references = {
        {"predecessor", [](AutoCommit& doc) { must(doc.put({}, std::string("k"), int64_t{3})); },
         [&](OpDraft& op) { op.pred = {put_k}; }},
        {"object", [](AutoCommit& doc) { must(doc.put({}, std::string("z"), int64_t{3})); },
         [&](OpDraft& op) { op.op.obj = map_m; }},
        {"element", [&](AutoCommit& doc) { must(doc.splice_text(from.text, 2, 0, "d")); },
         [&](OpDraft& op) { op.op.key = KeyRef::seq({typed_c}); }},
    };
    for (const auto& [what, edit, aim] : references) {
        const Change original = edited(from.saved, "cc", edit);
        ChangeDraft draft = draft_of(original, kTable);
        aim(draft.ops[0]);
        draft.start_op = seen.max_op() + 1;
        const Change unseen = written(draft);
        // The same reference from a change that depends on bb's.
        draft.deps = {seen.hash()};
        const Change after_seen = written(draft);

        for (const auto& [changes, heads] :
             {std::pair{std::vector{seen, unseen}, std::vector{seen.hash()}},
              std::pair{std::vector{seen, after_seen}, std::vector{after_seen.hash()}}}) {
            for (const bool reversed : {false, true}) {
                SCOPED_TRACE(what + (reversed ? ", reversed" : ""));
                AutoCommit doc = must(AutoCommit::load(from.saved));
                std::vector<Change> order = changes;
                if (reversed)
                    std::ranges::reverse(order);
                for (const Change& change : order)
                    (void)doc.apply_changes({change});
                EXPECT_EQ(doc.get_heads(), heads);
                EXPECT_TRUE(doc.document().queue().empty());
                AutoCommit reloaded = must(AutoCommit::load(doc.save()));
                EXPECT_EQ(reloaded.get_heads(), heads);
                AutoCommit rebuilt = must(AutoCommit::load(from.saved));
                must(rebuilt.load_incremental(doc.save_after({})));
                EXPECT_EQ(rebuilt.get_heads(), heads);
            }
        }
    }
}

} // namespace
} // namespace lattiq::test
