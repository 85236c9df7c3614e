#pragma once

#include "lattiq/op_set/op_set.h"
#include "lattiq/stored_bytes.h"

#include <optional>
#include <vector>

namespace lattiq::test {

/// Edits an op set of the actors `aa`, `bb` and `cc`. Counters run on across actors, so a counter is also a point in
/// time. An edit made with an earlier `view` is concurrent with everything since.
class OpWriter {
public:
    explicit OpWriter(TextEncoding encoding = TextEncoding::UnicodeCodePoint);

    uint32_t now() const { return static_cast<uint32_t>(log.size()); }
    static Clock clock_at(uint32_t time) { return {{time, time, time}}; }

    /// Each of these returns the object the operation made, if it made one.
    ObjMeta edit(ObjMeta obj, const Prop& prop, OpType type);
    ObjMeta put(const std::string& key, ScalarValue value) { return edit({}, key, op::Put{std::move(value)}); }
    ObjMeta make(const std::string& key, ObjType type) { return edit({}, key, op::Make{type}); }
    ObjMeta insert(ObjMeta obj, size_t index, OpType type);

    void type(ObjMeta text, size_t index, std::string_view content);
    void mark(ObjMeta text, Range span, MarkData data, bool expand_begin, bool expand_end);
    void undo_to(uint32_t time);

    OpSet ops;
    ActorIdx actor = 0;
    std::optional<Clock> view;
    std::vector<TxOp> log;

private:
    const Clock* scope() const { return view ? &*view : nullptr; }
    ObjMeta record(TxOp op);
};

/// Loads stored columns and builds their indexes, as loading a document does.
Parsed<OpSet> load_op_set(const std::vector<ActorId>& actors, const EncodedColumns& columns,
                          TextEncoding encoding = TextEncoding::UnicodeCodePoint);

/// Expects the same rows, indexes and objects.
void expect_same(const OpSet& actual, const OpSet& expected);

} // namespace lattiq::test
