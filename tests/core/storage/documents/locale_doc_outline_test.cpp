/*
 * Holds two ways of editing a stored document to the same result: random edits go both to a loaded
 * document and to an outline of it, and the commits must agree. A seeded generator makes the
 * bodies and edits, and a builder turns them into a merged document plus a list of what each entry
 * should hold. The first test carries document, outline, digest and list forward in step over many
 * rounds, so an edit missed in one of them shows up later. The second checks which edits the
 * outline refuses, and that a refused edit commits nothing.
 */
#include "core/storage/documents/locale_doc_outline.h"

#include "core/storage/documents/locale_doc_digest.h"
#include "core/storage/documents/locale_document.h"

#include "lattiq/document.h"
#include "support/results.h"

#include <gmock/gmock.h>

#include <fmt/format.h>

#include <random>

namespace tarvelin {
namespace {

using namespace test;

/// Pieces a body is made of: plain letters, two-byte and four-byte characters, a letter with a combining accent, a
/// family of emoji joined into one grapheme, and spaces.
constexpr std::array<std::string_view, 9> kPieces{"a", "b", "z", " ", "é", "e\u0301", "語", "😀", "👩\u200d👩\u200d👧"};

// Everything random is drawn from one engine, so a seed fixes the whole run. Adding, dropping or
// reordering a draw changes the content that follows it.
class Bodies {
public:
    explicit Bodies(unsigned seed) : random_(seed) {}

    // Joins 0 to 11 pieces, so an empty body is among the results.
    std::string fresh() {
        std::string body;
        for (std::size_t i = pick(12); i > 0; --i)
            body += kPieces[pick(kPieces.size())];
        return body;
    }

    /// An edit as typing makes it: pieces inserted, deleted or replaced somewhere, or the whole body replaced or
    /// emptied.
    std::string edited(const std::string& body) {
        // Cutting at graphemes keeps an edit from splitting the joined family or parting an accent
        // from its letter.
        const std::vector<std::string_view> graphemes =
            lattiq::split_elements(lattiq::TextEncoding::GraphemeCluster, body);
        // One draw in six replaces the body and one empties it; the other four go on to the splice
        // below.
        switch (pick(6)) {
        case 0: return fresh();
        case 1: return {};
        default: break;
        }
        // The position may equal the number of graphemes, which appends. The deletion is capped by
        // what is left: with 5 graphemes, at = 4 and a draw of 3, only 1 is removed. Deletion and
        // insertion can both come out as 0, which returns the body unchanged.
        const std::size_t at = pick(graphemes.size() + 1);
        const std::size_t removed = std::min(pick(4), graphemes.size() - at);
        std::string out;
        for (std::size_t i = 0; i < at; ++i)
            out += graphemes[i];
        for (std::size_t i = pick(4); i > 0; --i)
            out += kPieces[pick(kPieces.size())];
        for (std::size_t i = at + removed; i < graphemes.size(); ++i)
            out += graphemes[i];
        return out;
    }

    // Gives a number from 0 to below - 1. For 0 it returns 0 without a draw, since below - 1 would
    // wrap round to the largest size.
    std::size_t pick(std::size_t below) {
        return below == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, below - 1)(random_);
    }

private:
    std::mt19937 random_;
};

// What an entry should hold at present. The tests change the value along with each edit, so it
// serves as input and as expected content.
struct Edited {
    EntryCollection collection;
    std::string key;
    EntryDocValue value;
};

/// A document of several actors and a merge, so that the heads are two and the characters of one body come from
/// several typings.
LocaleDoc written_doc(Bodies& bodies, std::vector<Edited>& entries) {
    LocaleDoc first = must(LocaleDoc::create(SourceFormat::Fluent));
    // The remainders spread the kinds over the 30 entries: every fifth is a term, some have a
    // title, some a comment. Entry 0 gets neither title nor comment and entry 3 gets a title only,
    // which the refusal test relies on.
    for (int i = 0; i < 30; ++i) {
        Edited entry{i % 5 == 4 ? EntryCollection::Terms : EntryCollection::Messages, fmt::format("key-{}", i),
                     EntryDocValue{"app.ftl", bodies.fresh(), {}, {}}};
        if (i % 7 == 3)
            entry.value.attributes.emplace("title", bodies.fresh());
        if (i % 4 == 1)
            entry.value.comment = bodies.fresh();
        must(first.upsert_entry(entry.collection, entry.key, entry.value));
        entries.push_back(std::move(entry));
    }
    (void)first.commit_incremental("fill");
    // The second document starts from the first one's saved history, so what each side commits
    // next is concurrent with the other.
    LocaleDoc second(must(lattiq::AutoCommit::load(first.handle().save())));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Edited& entry = entries[i];
        entry.value.body = bodies.edited(entry.value.body);
        // Even entries are edited on one side and odd ones on the other. No entry changes on both,
        // so the list still tells what the merged document holds.
        must((i % 2 == 0 ? first : second).upsert_entry(entry.collection, entry.key, entry.value));
    }
    (void)first.commit_incremental("one side");
    (void)second.commit_incremental("other side");
    must(first.handle().merge(second.handle()));
    return first;
}

TEST(LocaleDocOutline, EditsMakeTheChangesThatLoadingTheDocumentAndEditingItMakes) {
    for (const unsigned seed : {1U, 2U, 3U, 4U, 5U, 6U}) {
        SCOPED_TRACE(seed);
        Bodies bodies(seed);
        std::vector<Edited> entries;
        LocaleDoc written = written_doc(bodies, entries);
        const lattiq::Bytes saved = written.handle().save();
        // Checks that the merge left both sides' heads, so that the first commit below has two to
        // follow.
        ASSERT_EQ(written.handle().get_heads().size(), 2U);

        // The document and the outline must write under the same actor, because the commits are
        // compared down to the actor and the bytes.
        const lattiq::ActorId actor = lattiq::ActorId::random();
        LocaleDoc loaded(must(lattiq::AutoCommit::load(saved)));
        loaded.handle().set_actor(actor);
        LocaleDocDigest digest = must(LocaleDocDigest::read(loaded));
        std::optional<LocaleDocOutline> outline = LocaleDocOutline::of(must(lattiq::AutoCommit::load(saved)), actor);
        for (int round = 0; round < 12; ++round) {
            SCOPED_TRACE(round);
            // The outline is moved into the edit, which leaves the optional with a moved-from
            // value. The end of the round must assign it again before the next one starts.
            OutlinedEdit outlined(std::move(*outline), digest);
            for (std::size_t i = bodies.pick(4) + 1; i > 0; --i) {
                Edited& entry = entries[bodies.pick(entries.size())];
                entry.value.body = bodies.edited(entry.value.body);
                must(loaded.upsert_entry(entry.collection, entry.key, entry.value));
                must(outlined.upsert_entry(entry.collection, entry.key, entry.value));
                // Brings the digest in line with the value just written, since the next round
                // builds its edit on it.
                LocaleDocDigest::Entry& known = digest.of(entry.collection)[entry.key];
                digest.place(entry.collection, known, entry.value.file, digest_of(entry.value));
            }
            ASSERT_FALSE(outlined.refused());
            const std::string message = fmt::format("Sync 1 file(s) from disk ({})", round);
            const std::optional<IncrementalCommit> expected = loaded.commit_incremental(message);
            const std::optional<IncrementalCommit> made = outlined.commit(message);
            // A round can leave nothing to commit, as when its one edit empties a body that was
            // empty already. Both sides must then agree on that too.
            ASSERT_EQ(made.has_value(), expected.has_value());
            if (expected) {
                EXPECT_EQ(made->change_hash, expected->change_hash);
                EXPECT_EQ(made->change_bytes, expected->change_bytes);
                EXPECT_EQ(made->change_size, expected->change_size);
                EXPECT_EQ(made->heads, expected->heads);
                EXPECT_EQ(made->actor_id, expected->actor_id);
            }
            // Compared outside the condition, so that a round without a commit must leave the
            // heads equal as well.
            EXPECT_EQ(outlined.outline().heads(), encode_heads(loaded.handle().get_heads()));
            // Every third round the outline is read again from the stored document, whose actor it has met.
            if (round % 3 == 2)
                outline = LocaleDocOutline::of(must(lattiq::AutoCommit::load(loaded.handle().save())), actor);
            else
                outline = std::move(outlined.outline());
        }
        // What the outline left is what the document holds.
        for (const Edited& entry : entries) {
            const OrderedMap<std::string, EntryDocValue> held = must(loaded.read_entry_map(entry.collection));
            EXPECT_EQ(held.at(entry.key), entry.value) << entry.key;
        }
    }
}

TEST(LocaleDocOutline, RefusesEveryEditButOfABodyThatTheDocumentHoldsAsTheDigestSays) {
    Bodies bodies(7);
    std::vector<Edited> entries;
    LocaleDoc written = written_doc(bodies, entries);
    const lattiq::Bytes saved = written.handle().save();
    const LocaleDocDigest digest = must(LocaleDocDigest::read(written));
    const Edited& plain = entries[0];
    const Edited& titled = entries[3];
    // The case that changes an attribute takes the first one, so there has to be one.
    ASSERT_FALSE(titled.value.attributes.empty());
    // Takes the value as a copy, so a case can alter one field while the entry it came from stays
    // as the document holds it.
    const auto with = [](EntryDocValue value, auto change) {
        change(value);
        return value;
    };
    struct Case {
        const char* name;
        std::function<Result<>(OutlinedEdit&)> edit;
    };
    // Each case departs from the stored document in something other than the body of an entry it
    // holds.
    const std::vector<Case> cases{
        {"a new key",
         [&](OutlinedEdit& edit) {
             return edit.upsert_entry(EntryCollection::Messages, "key-new", {"app.ftl", "Neu", {}, {}});
         }},
        {"a key of the other collection",
         [&](OutlinedEdit& edit) { return edit.upsert_entry(EntryCollection::Terms, plain.key, plain.value); }},
        {"another file",
         [&](OutlinedEdit& edit) {
             return edit.upsert_entry(plain.collection, plain.key,
                                      with(plain.value, [](EntryDocValue& value) { value.file = "other.ftl"; }));
         }},
        {"an attribute changed",
         [&](OutlinedEdit& edit) {
             return edit.upsert_entry(titled.collection, titled.key, with(titled.value, [](EntryDocValue& value) {
                                          const std::string name = value.attributes.begin()->first;
                                          value.attributes[name] += "!";
                                      }));
         }},
        {"an attribute added",
         [&](OutlinedEdit& edit) {
             return edit.upsert_entry(plain.collection, plain.key, with(plain.value, [](EntryDocValue& value) {
                                          value.attributes.emplace("hint", "x");
                                      }));
         }},
        {"a comment set",
         [&](OutlinedEdit& edit) {
             return edit.upsert_entry(plain.collection, plain.key,
                                      with(plain.value, [](EntryDocValue& value) { value.comment = "note"; }));
         }},
        {"a deleted entry", [&](OutlinedEdit& edit) { return edit.delete_entry(plain.collection, plain.key); }},
        {"a file's layout", [&](OutlinedEdit& edit) { return edit.upsert_file_meta("app.ftl", {}); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // A new outline and edit for each case, so that one refusal cannot stand in for the next.
        OutlinedEdit edit(LocaleDocOutline::of(must(lattiq::AutoCommit::load(saved)), lattiq::ActorId::random()),
                          digest);
        // The call itself succeeds even when the edit is refused; the refusal shows in refused()
        // and in a commit that yields nothing.
        must(each.edit(edit));
        EXPECT_TRUE(edit.refused());
        EXPECT_FALSE(edit.commit("edit").has_value());
    }
    // The body alone, with the rest as held, is taken.
    OutlinedEdit edit(LocaleDocOutline::of(must(lattiq::AutoCommit::load(saved)), lattiq::ActorId::random()), digest);
    must(edit.upsert_entry(titled.collection, titled.key,
                           with(titled.value, [](EntryDocValue& value) { value.body += " und mehr"; })));
    EXPECT_FALSE(edit.refused());
    EXPECT_TRUE(edit.commit("edit").has_value());
}

} // namespace
} // namespace tarvelin
