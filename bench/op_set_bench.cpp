/*
 * Times four jobs on a set of operations: writing 10,000 short texts into it, loading it from
 * exported columns and indexing it, reading each text back, and inserting and removing an actor.
 * The first job measures written_entries itself, while the others call it before their timed loop,
 * so building the set is left out of their figures.
 */
#include "lattiq/op_set/index_builder.h"
#include "lattiq/op_set/op_set.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace lattiq;

constexpr size_t kEntries = 10'000;
constexpr size_t kCharacters = 40;

/// A root map of texts, written in no particular key order.
OpSet written_entries() {
    // Seeded by default, so the keys and letters are the same in each run.
    std::mt19937 random;
    OpSet ops;
    ops.insert_actor(ActorId::random());
    // One counter numbers the texts and their letters alike, so no two operations share an id: the
    // first text takes 1 and its letters 2 to 41, and the second text starts at 42.
    uint32_t counter = 0;
    for (size_t entry = 0; entry < kEntries; ++entry) {
        // The entry number keeps the keys distinct where random() % 1000 repeats.
        const std::string key = fmt::format("message-{}-{}", random() % 1000, entry);
        TxOp make = TxOp::map({++counter, 0}, {}, key, op::Make{ObjType::Text});
        ops.overwrite(make, ops.seek_ops_by_map_key({}, key, nullptr), nullptr);

        const ObjMeta text{{make.id}, ObjType::Text};
        // Asked once, while the text is still empty: letter i then goes to place.pos + i, and the
        // whole run is spliced in at place.pos.
        const InsertPlace place = ops.query_insert_at(text, 0, nullptr).value();
        std::vector<TxOp> characters;
        for (size_t i = 0; i < kCharacters; ++i) {
            // Each later letter names the one before it, so the letters must be pushed in order.
            const ElemId after = i == 0 ? place.after : ElemId{characters.back().id};
            const op::Put letter{std::string(1, static_cast<char>('a' + random() % 26))};
            characters.push_back(TxOp::insert({++counter, 0}, text, place.pos + i, i, after, letter));
        }
        ops.splice(place.pos, characters);
    }
    return ops;
}

void write_entries(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(written_entries());
}

void load_and_index(benchmark::State& state) {
    const OpSet source = written_entries();
    const EncodedColumns stored = source.export_columns();
    for (auto _ : state) {
        OpSet ops = OpSet::load(source.actors(), stored.meta, stored.data, source.text_encoding()).value();
        IndexBuilder builder(ops.text_encoding());
        for (OpIter rows = ops.iter(); const Op* op = rows.next();)
            builder.process_op(*op);
        ops.set_indexes(builder.finish());
    }
}

void read_every_text(benchmark::State& state) {
    const OpSet ops = written_entries();
    for (auto _ : state) {
        for (const std::string& key : ops.keys({}, nullptr))
            benchmark::DoNotOptimize(ops.text({ops.seek_ops_by_map_key({}, key, nullptr).ops.back().id}, nullptr));
    }
}

void add_and_remove_actor(benchmark::State& state) {
    OpSet ops = written_entries();
    for (auto _ : state) {
        // The same set serves all rounds, so each starts from what the pair of calls before it
        // left.
        ops.insert_actor(ActorId());
        ops.remove_actor(0);
    }
}

BENCHMARK(write_entries)->Unit(benchmark::kMillisecond);
BENCHMARK(load_and_index)->Unit(benchmark::kMillisecond);
BENCHMARK(read_every_text)->Unit(benchmark::kMillisecond);
BENCHMARK(add_and_remove_actor)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
