// What reading stored bytes may cost: at most 64 MB and a hundred times their size in memory, else they are refused.
// Each load runs in a child process of its own, whose peak memory the kernel counts.

#include "lattiq/autocommit.h"
#include "lattiq/history/change_writer.h"
#include "lattiq/size_limits.h"
#include "lattiq/stored_bytes.h"

#include <gtest/gtest.h>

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
        const size_t before = resident_bytes();
        const auto start = std::chrono::steady_clock::now();
        Cost cost;
        cost.loaded = load();
        cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const size_t peak = static_cast<size_t>(usage.ru_maxrss) * 1024;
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
