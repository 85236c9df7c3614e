// What reading stored bytes may cost: at most 64 MB and a hundred times their size in memory, else they are refused.
// Each load runs in a child process of its own, whose peak memory the kernel counts.

#include "lattiq/autocommit.h"
#include "lattiq/history/change_writer.h"
#include "lattiq/size_limits.h"
#include "lattiq/stored_bytes.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>

namespace lattiq::test {
namespace {

constexpr size_t kAddressCap = size_t{6} << 30;

struct Cost {
    bool loaded = false;
    /// Above what the process held before.
    size_t peak_bytes = 0;
    double seconds = 0;
};

size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

/// The most this process has held resident since its peak was last reset.
size_t peak_resident_bytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:"))
            return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

/// Runs `load` in a child process and measures it; `load` says whether the bytes were accepted.
Cost cost_of(const std::function<bool()>& load) {
    int pipe_ends[2];
    EXPECT_EQ(pipe(pipe_ends), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        // Far above what is allowed, so that a fault fails the test rather than the machine.
        const rlimit cap{kAddressCap, kAddressCap};
        setrlimit(RLIMIT_AS, &cap);
        // Memory that the parent freed is resident still, and a load that reused it would not be counted; the peak
        // starts again from what is left.
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const size_t before = resident_bytes();
        const auto start = std::chrono::steady_clock::now();
        Cost cost;
        cost.loaded = load();
        cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const size_t peak = peak_resident_bytes();
        cost.peak_bytes = peak > before ? peak - before : 0;
        (void)!write(pipe_ends[1], &cost, sizeof cost);
        _exit(0);
    }
    close(pipe_ends[1]);
    Cost cost;
    const bool measured = read(pipe_ends[0], &cost, sizeof cost) == static_cast<ssize_t>(sizeof cost);
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!measured || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the load took more than " << (kAddressCap >> 20) << " MB of address space";
        cost.peak_bytes = kAddressCap;
    }
    return cost;
}

enum class Shape { Inserts, Overwrites };

/// A change of actor aa that claims `rows` operations, padded with extra bytes to `size` bytes. Its columns are runs
/// of a few bytes, however many rows they claim: null elements inserted at the head of a list it makes, or puts of
/// one key, each overwriting the one before.
Bytes padded_change(Shape shape, uint64_t rows, size_t size) {
    const std::vector<ActorId> actors{actor_from_hex("aa")};
    BuildChangeMetadata meta;
    meta.seq = 1;
    meta.start_op = 1;
    meta.max_op = rows;
    const ChangeOpSource ops = [&](const std::function<void(const ChangeOpView&)>& visit) {
        OpFields op;
        op.id = {1, 0};
        if (shape == Shape::Inserts) {
            op.key = KeyRef::map("list");
            op.action = Action::MakeList;
            visit({op, {}});
            op.obj = ObjId{{1, 0}};
            op.key = KeyRef::seq({});
            op.action = Action::Set;
            op.insert = true;
            for (uint64_t i = 1; i < rows; ++i) {
                op.id = {static_cast<uint32_t>(i + 1), 0};
                visit({op, {}});
            }
            return;
        }
        op.key = KeyRef::map("k");
        visit({op, {}});
        for (uint64_t i = 1; i < rows; ++i) {
            const OpId before = op.id;
            op.id = {static_cast<uint32_t>(i + 1), 0};
            visit({op, std::span(&before, 1)});
        }
    };
    const size_t bare = write_change_from(meta, {}, ops, actors).bytes.size();
    meta.extra_bytes.assign(size > bare ? size - bare : 0, 0);
    return write_change_from(meta, {}, ops, actors).bytes;
}

std::string signed_hex(int64_t value) {
    Bytes bytes;
    colbin::write_signed(bytes, value);
    return to_hex(bytes);
}

std::string unsigned_hex(uint64_t value) {
    Bytes bytes;
    colbin::write_unsigned(bytes, value);
    return to_hex(bytes);
}

/// Column bytes in hex: `count` times `value`, or as many deltas of it, as one run. Nothing for no rows.
std::string run(uint64_t count, const std::string& value) {
    if (count < 2)
        return count == 0 ? "" : "7f" + value;
    return signed_hex(static_cast<int64_t>(count)) + value;
}

/// The deltas of 0, 1, 2 and on: the indexes of the changes before, one each.
std::string each_previous(uint64_t count) {
    return count == 0 ? "" : "7f00" + run(count - 1, "01");
}

/// The shapes of what the padded chunks below claim, all of actor aa: `rows` puts of null on one key of the root
/// in one change, each kept beside the others, overwriting the one before, or deleted by an operation of its own
/// after them all (in snapshots only); or `rows` changes of one put each, each depending on the one before.
enum class Claim { Puts, Overwrites, Deletes, Changes };

/// The operation columns of `rows` puts on key "k" with counters from 1, each overwriting the one before if asked:
/// a snapshot names each one's successor, a bundle each one's predecessor. The first put's value is `value_bytes`
/// zero bytes, which pad the chunk to its size.
enum class Form { Snapshot, Bundle };
EncodedColumns put_columns(Claim claim, Form form, uint64_t rows, size_t value_bytes) {
    HexColumns columns = {
        {0x15, run(rows, "016b")}, {0x21, run(rows, "00")},
        {0x23, run(rows, "01")},   {0x34, unsigned_hex(rows)},
        {0x42, run(rows, "01")},   {0x56, "7f" + unsigned_hex(value_bytes << 4 | 7) + run(rows - 1, "00")}};
    const bool overwrites = claim == Claim::Overwrites;
    if (form == Form::Snapshot && claim == Claim::Deletes) {
        columns.insert({{0x80, run(rows, "01")},
                        {0x81, run(rows, "00")},
                        {0x83, "7f" + signed_hex(static_cast<int64_t>(rows + 1)) + run(rows - 1, "01")}});
    } else if (form == Form::Snapshot) {
        columns[0x80] = overwrites ? run(rows - 1, "01") + "7f00" : run(rows, "00");
        if (overwrites)
            columns.insert({{0x81, run(rows - 1, "00")}, {0x83, "7f02" + run(rows - 2, "01")}});
    } else if (overwrites) {
        columns.insert(
            {{0x70, "7f00" + run(rows - 1, "01")}, {0x71, run(rows - 1, "00")}, {0x73, "7f01" + run(rows - 2, "01")}});
    }
    EncodedColumns encoded;
    for (const auto& [spec, hex] : columns) {
        encoded.meta.add({spec}, append_bytes(encoded.data, from_hex(hex)));
        if (spec == 0x56)
            encoded.meta.add({0x57}, append_bytes(encoded.data, Bytes(value_bytes, 0)));
    }
    return encoded;
}

/// A snapshot of `claim`, about `size` bytes long, its larger columns deflated if asked.
Bytes padded_snapshot(Claim claim, uint64_t rows, size_t size, bool deflate) {
    const uint64_t changes = claim == Claim::Changes ? rows : 1;
    const uint64_t max_op = claim == Claim::Deletes ? 2 * rows : rows;
    DocumentParts parts;
    parts.actors = {actor_from_hex("aa")};
    parts.changes =
        encode_columns({{0x01, run(changes, "00")},
                        {0x03, run(changes, "01")},
                        {0x13, changes == 1 ? "7f" + signed_hex(static_cast<int64_t>(max_op)) : run(rows, "01")},
                        {0x23, run(changes, "00")},
                        {0x40, "7f00" + run(changes - 1, "01")},
                        {0x43, each_previous(changes - 1)},
                        {0x56, run(changes, "07")}});
    const size_t bare = document_of(parts).size() + 64;
    const size_t padding = size > bare ? size - bare : 0;
    parts.ops = put_columns(claim, Form::Snapshot, rows, padding);
    if (deflate) {
        for (EncodedColumns* columns : {&parts.changes, &parts.ops}) {
            EncodedColumns stored;
            stored.meta = columns->meta.compress(columns->data, stored.data, kDeflateThreshold);
            *columns = std::move(stored);
        }
    }
    return document_with_derived_heads(parts);
}

/// A bundle of `claim`, padded with zero bytes to `size`.
Bytes padded_bundle(Claim claim, uint64_t rows, size_t size) {
    const uint64_t changes = claim == Claim::Changes ? rows : 1;
    const EncodedColumns metadata =
        encode_columns({{0x01, run(changes, "00")},
                        {0x03, run(changes, "01")},
                        {0x13, run(changes, "01")},
                        {0x23, changes == 1 ? "7f" + signed_hex(static_cast<int64_t>(rows)) : run(rows, "01")},
                        {0x50, "7f00" + run(changes - 1, "01")},
                        {0x53, each_previous(changes - 1)}});
    const EncodedColumns ops = put_columns(claim, Form::Bundle, rows, 0);
    Bytes body = from_hex("00 01 01aa");
    metadata.meta.write(body);
    append_bytes(body, metadata.data);
    ops.meta.write(body);
    append_bytes(body, ops.data);
    body.resize(std::max(body.size(), size > 32 ? size - 32 : 0));
    return framed(ChunkType::Bundle, body);
}

TEST(InputCost, AChangeMayClaimNoMoreRowsThanItsSizeAllows) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' own memory hides what loading takes";
#endif
    // The budget is the body's, after a header of twelve bytes.
    const auto most = [](size_t size) { return change_row_budget(size - 12); };
    struct Case {
        Shape shape;
        uint64_t rows;
        size_t size;
        bool loads;
    };
    for (const auto& [shape, rows, size, loads] : {
             Case{Shape::Inserts, 1 << 22, 70 << 10, false},
             Case{Shape::Inserts, 1 << 24, 262 << 10, false},
             Case{Shape::Inserts, (1 << 25) - 1, 512 << 10, false},
             Case{Shape::Inserts, most(70 << 10), 70 << 10, true},
             Case{Shape::Inserts, most(70 << 10) + 1, 70 << 10, false},
             Case{Shape::Overwrites, most(1 << 20), 1 << 20, true},
         }) {
        const Bytes change = padded_change(shape, rows, size);
        const Cost cost = cost_of([&] {
            AutoCommit doc;
            return doc.load_incremental(change).has_value() && doc.length({}) == 1;
        });
        std::printf("%zu bytes claiming %llu rows: %s, peak %.1f MB, %.2f s\n", change.size(),
                    static_cast<unsigned long long>(rows), cost.loaded ? "loaded" : "refused",
                    static_cast<double>(cost.peak_bytes) / 1e6, cost.seconds);
        EXPECT_EQ(cost.loaded, loads) << rows;
        EXPECT_LE(cost.peak_bytes, allowed_cost(change.size())) << rows;
    }
}

TEST(InputCost, EveryKindOfInputLoadsOrIsRefusedWithinWhatItsSizeAllows) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' own memory hides what loading takes";
#endif
    constexpr size_t kSize = 70 << 10;
    const auto most = [](size_t size) { return change_row_budget(size - 12); };
    struct Case {
        std::string what;
        Bytes bytes;
        bool loads;
        /// Into a document with a change of its own, which applies what a snapshot holds as changes.
        bool merged = false;
    };
    const std::vector<Case> cases = {
        {"compressed change held to its stored size",
         deflated_change(padded_change(Shape::Overwrites, most(1 << 20), 1 << 20)), false},
        {"compressed change within it", deflated_change(padded_change(Shape::Inserts, 150'000, 4096)), true},
        {"compressed change that inflates too far", deflated_change(padded_change(Shape::Inserts, 2, 40 << 20)), false},
        {"snapshot of puts", padded_snapshot(Claim::Puts, 1'100'000, kSize, false), true},
        {"snapshot of too many puts", padded_snapshot(Claim::Puts, 1'300'000, kSize, false), false},
        {"snapshot of overwrites", padded_snapshot(Claim::Overwrites, 270'000, kSize, false), true},
        {"snapshot of deletes", padded_snapshot(Claim::Deletes, 270'000, kSize, false), true},
        {"snapshot of too many deletes", padded_snapshot(Claim::Deletes, 300'000, kSize, false), false},
        {"snapshot of changes", padded_snapshot(Claim::Changes, 100'000, kSize, false), true},
        {"snapshot of too many changes", padded_snapshot(Claim::Changes, 110'000, kSize, false), false},
        {"compressed snapshot of puts", padded_snapshot(Claim::Puts, 1'000'000, kSize, true), true},
        {"compressed snapshot that inflates too far", padded_snapshot(Claim::Puts, 2, 40 << 20, true), false},
        {"snapshot of puts merged", padded_snapshot(Claim::Puts, 150'000, kSize, false), true, true},
        {"snapshot of too many puts to merge", padded_snapshot(Claim::Puts, 1'100'000, kSize, false), false, true},
        {"bundle of changes", padded_bundle(Claim::Changes, 16'000, kSize), true},
        {"bundle of too many changes", padded_bundle(Claim::Changes, 17'000, kSize), false},
        {"bundle of overwrites", padded_bundle(Claim::Overwrites, 90'000, kSize), true},
        {"bundle of puts", padded_bundle(Claim::Puts, 170'000, kSize), true},
        {"bundle of too many puts", padded_bundle(Claim::Puts, 200'000, kSize), false},
    };
    for (const Case& input : cases) {
        const Cost cost = cost_of([&] {
            AutoCommit doc;
            if (input.merged) {
                doc.set_actor(actor_from_hex("bb"));
                must(doc.put({}, std::string("b"), int64_t{1}));
                doc.commit();
            }
            const auto added = doc.load_incremental(input.bytes);
            return added.has_value() && *added > 0;
        });
        std::printf("%s, %zu bytes: %s, peak %.1f MB of %.1f, %.2f s\n", input.what.c_str(), input.bytes.size(),
                    cost.loaded ? "loaded" : "refused", static_cast<double>(cost.peak_bytes) / 1e6,
                    static_cast<double>(allowed_cost(input.bytes.size())) / 1e6, cost.seconds);
        EXPECT_EQ(cost.loaded, input.loads) << input.what;
        EXPECT_LE(cost.peak_bytes, allowed_cost(input.bytes.size())) << input.what;
    }
}

} // namespace
} // namespace lattiq::test

namespace lattiq::test {
namespace {

/// A million characters typed one by one into a text, with a commit after every sentence.
const Bytes& typed_document() {
    static const Bytes saved = [] {
        AutoCommit doc;
        doc.set_actor(actor_from_hex("aa"));
        const ExId text = must(doc.put_object({}, std::string("text"), ObjType::Text));
        // Words of some text, in an order that deflate cannot fold into a few runs.
        const std::vector<std::string> words = {
            "the",  "of",  "and",  "translation", "message", "window", "locale", "plural", "review",
            "a",    "to",  "in",   "project",     "file",    "string", "user",   "source", "German",
            "is",   "for", "with", "output",      "editor",  "key",    "value",  "French", "catalogue",
            "that", "on",  "as",   "status",      "change",  "build",  "target", "Polish", "glossary",
            "it",   "by",  "from", "context",     "comment", "screen", "button", "Arabic", "placeholder"};
        std::mt19937 random(7);
        size_t typed = 0;
        while (typed < 1'000'000) {
            std::string sentence;
            for (int word = 0; word < 12; ++word)
                sentence += words[random() % words.size()] + (word == 11 ? ". " : " ");
            for (const char c : sentence) {
                must(doc.splice_text(text, typed, 0, std::string_view(&c, 1)));
                ++typed;
            }
            doc.commit();
        }
        return doc.save();
    }();
    return saved;
}

TEST(InputCost, AMillionTypedCharactersLoad) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' own memory hides what loading takes";
#endif
    const Bytes& saved = typed_document();
    const Cost cost = cost_of([&] {
        auto loaded = AutoCommit::load(saved);
        if (!loaded)
            std::printf("%s\n", loaded.error().message.c_str());
        return loaded.has_value();
    });
    std::printf("%zu bytes of a typed document: %s, peak %.1f MB, %.2f s\n", saved.size(),
                cost.loaded ? "loaded" : "refused", static_cast<double>(cost.peak_bytes) / 1e6, cost.seconds);
    EXPECT_TRUE(cost.loaded);
    EXPECT_LE(cost.peak_bytes, allowed_cost(saved.size()));
}

} // namespace
} // namespace lattiq::test
