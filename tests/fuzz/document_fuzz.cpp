// Stored documents and changes: the first byte picks the chunk type, the rest is its body, framed with a correct
// checksum so that the reader gets past it. The chunk is loaded whole and also incrementally into a document with a
// history of its own. Whatever loads is read, edited and saved in full and incrementally, and every save must load
// again: a save that does not is as much a fault as a crash.

#include "fuzz/object_edits.h"
#include "lattiq/autocommit.h"
#include "lattiq/storage/chunk.h"

#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

namespace {

using namespace lattiq;

[[noreturn]] void finding(const char* what, const std::string& error) {
    std::fprintf(stderr, "%s: %s\n", what, error.c_str());
    std::abort();
}

/// The document the changes of the seeds apply to: a text, a list, a counter and a map, from two actors.
const Bytes& base_document() {
    static const Bytes saved = [] {
        AutoCommit doc;
        doc.set_actor(ActorId(Bytes{0xaa}));
        const ExId text = *doc.put_object({}, std::string("text"), ObjType::Text);
        (void)doc.update_text(text, "hello world");
        const ExId list = *doc.put_object({}, std::string("list"), ObjType::List);
        (void)doc.insert(list, 0, int64_t{-5});
        (void)doc.insert(list, 1, 2.5);
        (void)doc.put({}, std::string("count"), Counter{3, 3});
        doc.commit_with(CommitOptions{"first", 12});
        doc.set_actor(ActorId(Bytes{0xbb}));
        (void)doc.update_text(text, "hello there");
        (void)doc.remove(list, size_t{0});
        (void)doc.increment({}, std::string("count"), 2);
        (void)doc.put({}, std::string("flag"), true);
        doc.commit();
        return doc.save();
    }();
    return saved;
}

/// Reads every object reachable from the root, edits the first of each kind, and saves.
void read_and_edit(AutoCommit& doc) {
    std::vector<ExId> objects{ExId{}};
    for (size_t next = 0; next < objects.size() && next < 64; ++next) {
        const ExId obj = objects[next];
        const size_t length = doc.length(obj);
        for (const std::string& key : doc.keys(obj)) {
            const auto value = doc.get(obj, Prop(key));
            if (value && *value && std::holds_alternative<ObjType>((*value)->value))
                objects.push_back((*value)->id);
        }
        for (size_t i = 0; i < length && i < 8; ++i) {
            const auto value = doc.get(obj, Prop(i));
            if (value && *value && std::holds_alternative<ObjType>((*value)->value))
                objects.push_back((*value)->id);
        }
        (void)doc.text(obj);
        test::edit_every_way(doc, obj);
    }
    doc.commit();
}

/// Edits, then saves in full and incrementally; both saves must load again.
void edit_and_save(AutoCommit& doc) {
    const Bytes before = doc.save_incremental();
    read_and_edit(doc);
    const Bytes after = doc.save_incremental();
    const Bytes full = doc.save();
    auto reloaded = AutoCommit::load(full);
    if (!reloaded)
        finding("a full save does not load", reloaded.error().message);
    const Bytes plain = doc.save(SaveOptions{false, true});
    if (auto again = AutoCommit::load(plain); !again)
        finding("an uncompressed save does not load", again.error().message);
    AutoCommit rebuilt;
    Bytes both = before;
    both.insert(both.end(), after.begin(), after.end());
    if (auto added = rebuilt.load_incremental(both); !added)
        finding("the incremental saves do not load", added.error().message);
    if (rebuilt.get_heads() != reloaded->get_heads())
        finding("the incremental saves hold another history", "");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A refused load is logged as an error; here that is the common case.
    static const bool quiet = (spdlog::set_level(spdlog::level::off), true);
    (void)quiet;
    if (size == 0)
        return 0;
    const auto type = static_cast<ChunkType>(data[0] % 4);
    const Chunk chunk = Chunk::make(type, ByteView(data + 1, size - 1));

    if (Result<AutoCommit> loaded = AutoCommit::load(chunk.bytes()))
        edit_and_save(*loaded);

    auto into = AutoCommit::load(base_document());
    if (!into)
        finding("the base document does not load", into.error().message);
    if (into->load_incremental(chunk.bytes()))
        edit_and_save(*into);
    return 0;
}
