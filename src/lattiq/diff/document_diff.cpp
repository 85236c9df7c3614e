/*
 * Walks objects from a start object and logs the events that lead from the earlier state to the
 * later one. Text is logged by spans, other objects by entries. Either way, a child object met on
 * the way has its place noted and goes into a queue, which is drained by ascending id when
 * `recurse` is set.
 */
#include "lattiq/diff/document_diff.h"

#include "lattiq/diff/entry_diff.h"
#include "lattiq/diff/span_diff.h"

namespace lattiq {
namespace {

class DocumentDiff {
public:
    DocumentDiff(const OpSet& ops, ClockRange clocks, PatchLog& log) : ops_(ops), clocks_(clocks), log_(log) {}

    PathMap run(ObjMeta start, bool recurse) {
        log_object(start);
        // Without `recurse` the direct children are still noted and their places returned, but
        // their contents are not walked.
        while (recurse && !queue_.empty()) {
            // A queued child has a greater id than the object it was found in, so ids leave the
            // queue in ascending order, none of them twice, and the loop ends.
            const auto next = queue_.extract(queue_.begin());
            log_object({next.key(), next.mapped()});
        }
        // Moves the member out, so an instance is good for one `run`.
        return std::move(parents_);
    }

private:
    void log_object(ObjMeta obj) {
        if (obj.type == ObjType::Text) {
            for (const SpanDiff& span : diff_spans(ops_, obj.id, clocks_))
                log_span(obj.id, span);
            // Spans follow the winners only; a value that joined below one is told at its final place.
            for (const EntryDiff& entry : diff_entries(ops_, obj, clocks_)) {
                if (entry.kind == EntryChange::Unchanged && entry.conflict)
                    log_.flag_conflict(obj.id, entry.index);
            }
            return;
        }
        for (const EntryDiff& entry : diff_entries(ops_, obj, clocks_)) {
            const bool is_list = obj.type == ObjType::List;
            log_entry(obj.id, is_list ? Prop(entry.index) : std::string(entry.op.key.map_key.value_or("")), entry);
        }
    }

    void log_entry(ObjId obj, const Prop& prop, const EntryDiff& entry) {
        // Returning here means that a deleted object is neither queued nor given a place.
        if (entry.kind == EntryChange::Delete)
            return log_delete(obj, prop);
        // At most one event is logged per entry. A put carries the value as it is afterwards, so
        // an increment is not told beside it.
        if (entry.kind == EntryChange::Put)
            log_put(obj, prop, entry);
        else if (entry.increment != 0)
            log_.increment(obj, prop, entry.increment, entry.op.id);
        else if (entry.conflict)
            log_.flag_conflict(obj, prop);
        if (const auto type = made_type(entry.op.action))
            note_child({{entry.op.id}, *type}, {prop, obj});
    }

    void log_delete(ObjId obj, const Prop& prop) {
        if (const auto* key = std::get_if<std::string>(&prop))
            log_.delete_map(obj, *key);
        else
            log_.delete_seq(obj, std::get<size_t>(prop), 1);
    }

    // A sequence distinguishes a put that replaces an element from an insert, which moves the
    // later ones. A map key needs no such distinction.
    void log_put(ObjId obj, const Prop& prop, const EntryDiff& entry) {
        LoggedValue value{entry.op.hydrate_value(ops_.text_encoding()), entry.op.id, entry.conflict};
        if (const auto* key = std::get_if<std::string>(&prop))
            log_.put_map(obj, *key, std::move(value), entry.expose);
        else if (entry.replaces)
            log_.put_seq(obj, entry.index, std::move(value), entry.expose);
        else
            log_.insert(obj, entry.index, std::move(value), entry.expose);
    }

    void log_span(ObjId obj, const SpanDiff& span) {
        if (span.tag == DiffTag::Before)
            return log_.delete_seq(obj, span.index, span.width);
        if (span.block)
            return log_block(obj, *span.block, span);
        // Only text without a block gets here. New text brings its marks along; kept text is
        // logged only if its marks have changed.
        if (span.tag == DiffTag::After)
            log_.splice(obj, span.index, span.text, span.marks.exported());
        else if (const MarkSet changes = span.marks.changes(); !changes.empty())
            log_.mark(obj, span.index, span.width, changes);
    }

    void log_block(ObjId obj, ObjMeta block, const SpanDiff& span) {
        if (span.tag == DiffTag::After) {
            // Built from the type alone; the contents are logged once the queue reaches the block.
            const hydrate::Value value = hydrate::Value::from(block.type, ops_.text_encoding());
            log_.insert(obj, span.index, {value, block.id.id}, clocks_.existed_before(block.id.id));
        }
        note_child(block, {span.index, obj});
    }

    void note_child(ObjMeta child, ParentLink link) {
        // An object is always younger than its parent. Only damaged rows say otherwise, and they could form a cycle.
        if (child.id > link.parent)
            queue_[child.id] = child.type;
        // Recorded even for a child that was not queued.
        parents_[child.id] = std::move(link);
    }

    const OpSet& ops_;
    ClockRange clocks_;
    PatchLog& log_;
    /// An unchanged object may still hold changes, so every one that is visible afterwards is walked, in row order.
    std::map<ObjId, ObjType> queue_;
    PathMap parents_;
};

} // namespace

PathMap log_diff(const OpSet& ops, ObjMeta obj, ClockRange clocks, PatchLog& log, bool recurse) {
    return DocumentDiff(ops, clocks, log).run(obj, recurse);
}

} // namespace lattiq
