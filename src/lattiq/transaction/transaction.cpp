/*
 * Turns each edit into operations, applies them to the document's op set at once, tells the patch
 * log if there is one, and stores them for the end of the transaction. Ids run on from start_op by
 * the number of operations kept, so what has been applied must reach keep, in id order, before the
 * next edit asks for an id. Commit writes the kept operations out as one change, and rollback
 * undoes them newest first. Transaction owns the log and the open state, which commit and rollback
 * both use up.
 */
#include "lattiq/transaction/transaction.h"

#include "base/utf8.h"
#include "colbin/wrapping.h"
#include "lattiq/history/change_writer.h"

#include <fmt/ranges.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace lattiq {
namespace {

bool is_sequence(ObjType type) {
    return type == ObjType::List || type == ObjType::Text;
}

/// The element a found key or element names.
Result<ElemId> element_of(const OpsFound& found, size_t index) {
    // Needs a non-empty result. An insert is itself the element, while a later value of the
    // element names it in its key.
    const Op& first = found.ops.front();
    if (first.insert)
        return ElemId{first.id};
    if (first.key.is_map())
        return fail(ErrorKind::InvalidIndex, index);
    return first.key.elem;
}

} // namespace

// Reserves nothing: the same id comes back until keep counts an operation. A batch not yet kept
// passes its size as ahead, so with start_op 10, 3 operations kept and 2 waiting, the next counter
// is 15.
Result<OpId> TransactionInner::next_id(size_t ahead) const {
    const uint64_t counter = args_.start_op + op_count_ + ahead;
    if (counter > UINT32_MAX)
        return tl::unexpected(LattiqError{ErrorKind::EncodingError, "counter too large"});
    return OpId{static_cast<uint32_t>(counter), args_.actor};
}

// Counts the operation and stores it, either whole or as part of a run. A run saves a full record
// per character by keeping only where it begins and its text.
void TransactionInner::keep(TxOp op) {
    ++op_count_;
    const auto* text = std::get_if<std::string>(&op.value);
    // A run can give back only an id, an object, a row, the preceding element and one code point,
    // so an operation that carries more is stored whole. So is a grapheme of several code points,
    // which for_each_op would split.
    const bool character = op.is_insert && op.action == Action::Set && !op.noop && !op.expand && !op.map_key &&
                           !op.mark_name && !op.overwritten && text != nullptr && !text->empty() &&
                           tarvelin::take_chars(*text, 1).size() == text->size();
    if (!character) {
        ops_.push_back(std::move(op));
        return;
    }
    if (!runs_.empty()) {
        CharRun& run = runs_.back();
        const OpId last{static_cast<uint32_t>(run.first.counter + run.count - 1), run.first.actor};
        // To join, the character must follow the run's last one in id, in element and in row. With
        // a first counter of 5 and a count of 3, that means id 8 after element 7 at row pos + 3.
        // As ids within a run have no gap, no whole operation falls inside one, which the merge in
        // for_each_op relies on.
        if (run.obj.id == op.obj.id && run.obj.type == op.obj.type && op.id.actor == last.actor &&
            op.id.counter == last.counter + 1 && op.elem == ElemId{last} && op.pos == run.pos + run.count) {
            run_text_ += *text;
            run.text_len += text->size();
            ++run.count;
            return;
        }
    }
    // Only the last run ever grows, so the text of each run stays in one piece of run_text_.
    runs_.push_back({op.id, op.obj, op.pos, op.elem, run_text_.size(), text->size(), 1});
    run_text_ += *text;
}

template <class Whole, class Character>
void TransactionInner::for_each_op(bool reverse, Whole whole, Character character) const {
    std::vector<std::string_view> pieces;
    const auto take_run = [&](const CharRun& run) {
        pieces.clear();
        for (std::string_view text = std::string_view(run_text_).substr(run.text_start, run.text_len); !text.empty();
             text.remove_prefix(pieces.back().size()))
            pieces.push_back(tarvelin::take_chars(text, 1));
        const auto at = [&](size_t i) {
            const OpId id{static_cast<uint32_t>(run.first.counter + i), run.first.actor};
            // Within a run each character follows the one before it, and only the first uses the
            // stored element.
            const ElemId after = i == 0 ? run.after : ElemId{OpId{id.counter - 1, id.actor}};
            character(run, id, run.pos + i, after, pieces[i]);
        };
        for (size_t i = 0; i < pieces.size(); ++i)
            at(reverse ? pieces.size() - 1 - i : i);
    };
    // Both lists ascend by id; they are merged.
    size_t whole_left = ops_.size();
    size_t runs_left = runs_.size();
    while (whole_left > 0 || runs_left > 0) {
        const TxOp* op = whole_left > 0 ? &ops_[reverse ? whole_left - 1 : ops_.size() - whole_left] : nullptr;
        const CharRun* run = runs_left > 0 ? &runs_[reverse ? runs_left - 1 : runs_.size() - runs_left] : nullptr;
        // The lower id goes first, or the higher one when reverse is set. Ids are distinct, so
        // turning the answer round is exact, and a run's first id can stand for the whole run.
        const bool run_first = op == nullptr || (run != nullptr && (run->first.counter < op->id.counter) != reverse);
        if (run_first) {
            take_run(*run);
            --runs_left;
        } else {
            whole(*op);
            --whole_left;
        }
    }
}

Result<ObjMeta> TransactionInner::exid_to_obj(const Lattiq& doc, const ExId& id) const {
    TRY_ASSIGN(const ObjMeta obj, doc.exid_to_obj(id));
    // An object made in this transaction is accepted whatever the scope covers. It is known by its
    // id: with start_op 10 and 3 operations kept, this actor's counters 10 to 12 are its own.
    const OpId made = obj.id.id;
    const bool own =
        made.actor == args_.actor && made.counter >= args_.start_op && made.counter < args_.start_op + op_count_;
    if (args_.scope && !obj.id.is_root() && !own && !args_.scope->covers(made))
        return fail(ErrorKind::InvalidObjId, to_string(id));
    return obj;
}

// Edits a key or an existing element: finds its current values, lets resolve_action decide what is
// stored, then applies, logs and keeps one operation. An empty result means that nothing had to
// change and no id was used.
Result<std::optional<OpId>> TransactionInner::local_op(Lattiq& doc, ObjMeta obj, const Prop& prop, OpType type) {
    TRY_ASSIGN(const OpId id, next_id());
    OpSet& ops = doc.ops();
    const auto* key = std::get_if<std::string>(&prop);
    OpsFound found;
    TxOp op;
    if (key != nullptr) {
        found = ops.seek_ops_by_map_key(obj.id, *key, scope());
    } else {
        if (!is_sequence(obj.type))
            return fail(ErrorKind::InvalidOp, to_string(obj.type));
        const size_t index = std::get<size_t>(prop);
        found = ops.seek_ops_by_index(obj, index, scope());
        if (found.ops.empty())
            return fail(ErrorKind::InvalidIndex, index);
        TRY_ASSIGN(const ElemId elem, element_of(found, index));
        op = TxOp::element(id, obj, found.index, elem, type);
    }

    const bool increment = std::holds_alternative<op::Increment>(type);
    const auto counter = std::ranges::find_if(found.ops, [](const Op& value) { return value.value.is_counter(); });
    if (increment && counter == found.ops.end())
        return fail(ErrorKind::MissingCounter);
    const ResolvedAction resolved = found.resolve_action(type);
    if (resolved == ResolvedAction::Nothing)
        return std::optional<OpId>();
    // Taken from the values as found, before overwrite changes the document.
    std::optional<hydrate::Value> patch;
    if (active_log() != nullptr) {
        if (increment && found.ops.size() > 1) {
            // The other values go, so the key's new value is the counter's total.
            patch = counter->hydrate_value(ops.text_encoding());
            // A counter at 10 in conflict with a string and incremented by 5 is logged as the
            // value 15. The addition wraps on overflow.
            auto& total = std::get<Counter>(std::get<ScalarValue>(patch->content));
            total.current = colbin::wrapping_add(total.current, std::get<op::Increment>(type).amount);
        } else if (obj.type == ObjType::Text && !increment) {
            patch = found.ops.front().hydrate_value(ops.text_encoding());
        }
    }
    // To clear conflicts the operation becomes a delete, whatever was asked for, and noop makes
    // log_op pass over it.
    if (key != nullptr)
        op = TxOp::map(id, obj, *key, resolved == ResolvedAction::DeleteConflicts ? OpType(op::Delete{}) : type);
    else if (resolved == ResolvedAction::DeleteConflicts)
        op = TxOp::element(id, obj, op.index, op.elem, op::Delete{});
    op.noop = resolved == ResolvedAction::DeleteConflicts;
    ops.overwrite(op, found, scope());
    log_op(doc, op, patch ? &*patch : nullptr);
    keep(std::move(op));
    return std::optional(id);
}

// The patch has two meanings. For an increment it is the counter's new total, which replaces the
// values in conflict; for anything else it is what a text element held before.
void TransactionInner::log_op(const Lattiq& doc, const TxOp& op, const hydrate::Value* patch) {
    PatchLog* log = active_log();
    if (log == nullptr || op.noop)
        return;
    const TextEncoding encoding = doc.text_encoding();
    const ObjId obj = op.obj.id;
    if (op.action == Action::Delete) {
        if (op.map_key)
            log->delete_map(obj, *op.map_key);
        else
            log->delete_seq(obj, op.index, 1);
        return;
    }
    const std::optional<int64_t> amount = op.fields().increment();
    // An increment on its own is logged as an amount, and one that also removed other values as a
    // put of the total.
    if (amount && patch == nullptr) {
        log->increment(obj, op.prop(), *amount, op.id);
        return;
    }
    LoggedValue value{amount ? *patch : op.fields().hydrate_value(encoding), op.id};
    if (op.map_key)
        log->put_map(obj, *op.map_key, std::move(value));
    else if (patch != nullptr && !amount)
        log->replace_seq(op.obj, op.index, *patch, std::move(value), false, encoding, {});
    else
        log->put_seq(obj, op.index, std::move(value));
}

void TransactionInner::log_insert(const Lattiq& doc, const TxOp& op, const SharedMarks& marks) {
    PatchLog* log = active_log();
    if (log == nullptr || op.action == Action::Mark)
        return;
    if (op.obj.type == ObjType::Text)
        log->splice(op.obj.id, op.index, op.fields().as_text(), marks);
    else
        log->insert(op.obj.id, op.index, {op.fields().hydrate_value(doc.text_encoding()), op.id});
}

// Both lookups can fail and come before the first change, so a failed insert leaves the document
// as it was. The index stored and logged is the one the query answers with, not the one asked for.
Result<OpId> TransactionInner::do_insert(Lattiq& doc, ObjMeta obj, size_t index, OpType type) {
    TRY_ASSIGN(const OpId id, next_id());
    TRY_ASSIGN(const InsertPlace place, doc.ops().query_insert_at(obj, index, scope()));
    TxOp op = TxOp::insert(id, obj, place.pos, place.index, place.after, std::move(type));
    doc.ops().splice(place.pos, {&op, 1});
    log_insert(doc, op, place.marks);
    keep(std::move(op));
    return id;
}

Result<> TransactionInner::put(Lattiq& doc, const ExId& obj, const Prop& prop, ScalarValue value) {
    TRY_ASSIGN(const ObjMeta meta, exid_to_obj(doc, obj));
    // A string key on a sequence is stopped here; a number on a map is stopped by local_op.
    if (meta.type == ObjType::Table || (std::holds_alternative<std::string>(prop) && is_sequence(meta.type)))
        return fail(ErrorKind::InvalidOp, to_string(meta.type));
    TRY(local_op(doc, meta, prop, op::Put{std::move(value)}));
    return {};
}

Result<ExId> TransactionInner::put_object(Lattiq& doc, const ExId& obj, const Prop& prop, ObjType type) {
    TRY_ASSIGN(const ObjMeta meta, exid_to_obj(doc, obj));
    const bool keyed = std::holds_alternative<std::string>(prop);
    if (keyed ? meta.type != ObjType::Map : meta.type != ObjType::List)
        return fail(ErrorKind::InvalidOp, to_string(meta.type));
    TRY_ASSIGN(const std::optional<OpId> id, local_op(doc, meta, prop, op::Make{type}));
    // The id is missing only when local_op had nothing to do, so this counts on a Make being
    // carried out.
    return doc.ops().id_to_exid(*id);
}

Result<> TransactionInner::insert(Lattiq& doc, const ExId& obj, size_t index, ScalarValue value) {
    TRY_ASSIGN(const ObjMeta meta, exid_to_obj(doc, obj));
    if (!is_sequence(meta.type))
        return fail(ErrorKind::InvalidOp, to_string(meta.type));
    SPDLOG_TRACE("inserting value");
    TRY(do_insert(doc, meta, index, op::Put{std::move(value)}));
    return {};
}

Result<ExId> TransactionInner::insert_object(Lattiq& doc, const ExId& obj, size_t index, ObjType type) {
    TRY_ASSIGN(const ObjMeta meta, exid_to_obj(doc, obj));
    if (!is_sequence(meta.type))
        return fail(ErrorKind::InvalidOp, to_string(meta.type));
    TRY_ASSIGN(const OpId id, do_insert(doc, meta, index, op::Make{type}));
    return doc.ops().id_to_exid(id);
}

Result<> TransactionInner::remove(Lattiq& doc, const ExId& obj, const Prop& prop) {
    TRY_ASSIGN(const ObjMeta meta, exid_to_obj(doc, obj));
    // In a text the count is in units, so a wider character that starts at the index goes as a
    // whole. Where no element is found this succeeds without an operation, while a list fails with
    // InvalidIndex.
    if (meta.type == ObjType::Text) {
        if (std::holds_alternative<std::string>(prop))
            return fail(ErrorKind::InvalidOp, to_string(meta.type));
        return splice_text(doc, obj, std::get<size_t>(prop), 1, {});
    }
    if (std::holds_alternative<size_t>(prop) && meta.type != ObjType::List)
        return fail(ErrorKind::InvalidOp, to_string(meta.type));
    TRY(local_op(doc, meta, prop, op::Delete{}));
    return {};
}

Result<> TransactionInner::increment(Lattiq& doc, const ExId& obj, const Prop& prop, int64_t amount) {
    TRY_ASSIGN(const ObjMeta meta, exid_to_obj(doc, obj));
    if (meta.type == ObjType::Table || (std::holds_alternative<std::string>(prop) && is_sequence(meta.type)))
        return fail(ErrorKind::InvalidOp, to_string(meta.type));
    TRY(local_op(doc, meta, prop, op::Increment{amount}));
    return {};
}

// Deletes whole characters, one operation each, until at least the asked units are gone or no
// element is found. The index stays where it is after a deletion, because what follows moves down
// to it.
Result<> TransactionInner::delete_units(Lattiq& doc, ObjMeta obj, size_t index, size_t units) {
    OpSet& ops = doc.ops();
    size_t deleted = 0;
    size_t start = index;
    while (deleted < units) {
        OpsFound found = ops.seek_ops_by_index(obj, index, scope());
        if (found.ops.empty())
            break;
        // In UTF-16, index 1 in U+1F600 followed by "b" finds index 0 with width 2, so the loop
        // goes on at 2 and deletes the "b".
        if (found.index < index) {
            // Inside a character that takes several units: it is left whole.
            index = found.index + found.ops.back().width(obj.type, ops.text_encoding());
            continue;
        }
        TRY_ASSIGN(const ElemId elem, element_of(found, index));
        TRY_ASSIGN(const OpId id, next_id());
        // Measured before the overwrite. It can carry the deleted count past what was asked, as
        // when one unit is asked of a character that takes two.
        const size_t width = found.ops.back().width(obj.type, ops.text_encoding());
        if (deleted == 0)
            start = index;
        TxOp op = TxOp::element(id, obj, index, elem, op::Delete{});
        ops.overwrite(op, found, scope());
        keep(std::move(op));
        deleted += width;
    }
    // The deletions lie side by side, so one entry from the first deleted index describes them
    // all.
    if (PatchLog* log = active_log(); log != nullptr && deleted > 0)
        log->delete_seq(obj.id, start, deleted);
    return {};
}

// A negative count deletes backwards: index 5 with -2 becomes index 3 with 2.
Result<> TransactionInner::delete_before(size_t& index, int64_t& deleted) {
    if (deleted >= 0)
        return {};
    // One is added before negating and again after, since the lowest int64_t has no positive
    // counterpart.
    const uint64_t before = static_cast<uint64_t>(-(deleted + 1)) + 1;
    if (before > index)
        return fail(ErrorKind::InvalidIndex, index);
    index -= before;
    deleted = static_cast<int64_t>(before);
    return {};
}

// Builds a chain of inserts, each placed after the one before, without touching the document. Rows
// count pieces and indexes count units: "a", U+1F600 and "b" in UTF-16 get rows 0, 1, 2 and
// indexes 0, 1, 3 from the place, for a width of 4. In a list each piece counts as 1.
Result<std::vector<TxOp>> TransactionInner::text_elements(const Lattiq& doc, ObjMeta obj, InsertPlace place,
                                                          std::string_view text, size_t& width, size_t ahead) const {
    const TextEncoding encoding = doc.text_encoding();
    const std::vector<std::string_view> pieces = split_elements(encoding, text);
    std::vector<TxOp> batch;
    batch.reserve(pieces.size());
    ElemId after = place.after;
    width = 0;
    for (const std::string_view piece : pieces) {
        TRY_ASSIGN(const OpId id, next_id(ahead + batch.size()));
        batch.push_back(
            TxOp::insert(id, obj, place.pos + batch.size(), place.index + width, after, op::Put{std::string(piece)}));
        after = ElemId{id};
        width += obj.type == ObjType::Text ? lattiq::width(encoding, piece) : 1;
    }
    return batch;
}

Result<> TransactionInner::splice_text(Lattiq& doc, const ExId& obj, size_t index, int64_t deleted,
                                       std::string_view text) {
    TRY_ASSIGN(const ObjMeta meta, exid_to_obj(doc, obj));
    if (!is_sequence(meta.type))
        return fail(ErrorKind::InvalidOp, to_string(meta.type));
    TRY(delete_before(index, deleted));
    size_t inserted = 0;
    if (!text.empty()) {
        TRY_ASSIGN(const InsertPlace place, doc.ops().query_insert_at(meta, index, scope()));
        TRY_ASSIGN(std::vector<TxOp> batch, text_elements(doc, meta, place, text, inserted));
        doc.ops().splice(place.pos, batch);
        if (PatchLog* log = active_log())
            log->splice(meta.id, place.index, text, place.marks);
        index = place.index;
        for (TxOp& op : batch)
            keep(std::move(op));
    }
    // The deletion starts behind the inserted text: with "xy" at index 2 and one deletion, the
    // text goes in at 2 and the unit removed is the one at 4.
    return delete_units(doc, meta, index + inserted, static_cast<size_t>(deleted));
}

namespace {

/// What creates a value as an element or at a key.
OpType value_to_op_type(const hydrate::Value& value) {
    if (const ScalarValue* scalar = value.scalar())
        return op::Put{*scalar};
    if (std::holds_alternative<hydrate::List>(value.content))
        return op::Make{ObjType::List};
    if (std::holds_alternative<hydrate::Text>(value.content))
        return op::Make{ObjType::Text};
    return op::Make{ObjType::Map};
}

} // namespace

// Puts the new values in as one batch, fills the objects among them, and then deletes behind them.
// Objects are queued with pointers into the given values, which therefore have to stay in place
// until the queue is worked off.
Result<> TransactionInner::splice(Lattiq& doc, const ExId& obj, size_t index, int64_t deleted,
                                  std::span<const hydrate::Value> values) {
    TRY_ASSIGN(const ObjMeta meta, exid_to_obj(doc, obj));
    if (meta.type != ObjType::List)
        return fail(ErrorKind::InvalidOp, to_string(meta.type));
    TRY(delete_before(index, deleted));
    if (!values.empty()) {
        TRY_ASSIGN(const InsertPlace place, doc.ops().query_insert_at(meta, index, scope()));
        std::vector<TxOp> batch;
        std::vector<NewObject> queue;
        for (size_t i = 0; i < values.size(); ++i) {
            TRY_ASSIGN(const OpId id, next_id(batch.size()));
            const ElemId after = batch.empty() ? place.after : ElemId{batch.back().id};
            batch.push_back(TxOp::insert(id, meta, place.pos + i, place.index + i, after, value_to_op_type(values[i])));
            if (const auto made = made_type(batch.back().action))
                queue.emplace_back(ObjMeta{ObjId{id}, *made}, &values[i]);
        }
        doc.ops().splice(place.pos, batch);
        for (TxOp& op : batch) {
            log_insert(doc, op, place.marks);
            keep(std::move(op));
        }
        // The batch has to be kept by now, because fill_objects numbers its operations from the
        // kept count.
        TRY(fill_objects(doc, std::move(queue)));
        index = place.index + values.size();
    }
    return delete_units(doc, meta, index, static_cast<size_t>(deleted));
}

// Works breadth first: filling an object queues the objects inside it at the end. With a list 10
// holding lists 11 and 12, the contents of 11 and then of 12 come before anything nested deeper,
// which keeps the rows in order of their object's id.
Result<> TransactionInner::fill_objects(Lattiq& doc, std::vector<NewObject> queue) {
    // The new objects' ids are above every existing one, so all their rows sort after every existing row, in the
    // order they are made here.
    const size_t pos = doc.ops().len();
    std::vector<TxOp> made;
    const auto add = [&](TxOp op, const hydrate::Value& value) {
        op.pos = pos + made.size();
        if (const auto type = made_type(op.action))
            queue.emplace_back(ObjMeta{ObjId{op.id}, *type}, &value);
        if (op.map_key)
            log_op(doc, op, nullptr);
        else
            log_insert(doc, op, {});
        made.push_back(std::move(op));
    };
    const auto fill = [&](ObjMeta obj, const hydrate::Value& value) -> Result<> {
        if (obj.type == ObjType::List) {
            const auto* items = std::get_if<hydrate::List>(&value.content);
            if (items == nullptr)
                return fail(ErrorKind::InvalidOp, to_string(obj.type));
            // The visitor has no way to stop the walk, so the first error is remembered and the
            // items after it add nothing.
            Result<> added;
            items->for_each([&](const hydrate::ListValue& item) {
                const Result<OpId> id = added ? next_id(made.size()) : tl::unexpected(added.error());
                if (!id) {
                    added = tl::unexpected(id.error());
                    return;
                }
                // Objects are filled one at a time, so a last operation from another object means
                // this one is still empty. Its first element follows the default ElemId, and the
                // others follow each other.
                const bool first = made.empty() || made.back().obj.id != obj.id;
                const ElemId after = first ? ElemId{} : ElemId{made.back().id};
                const size_t index = first ? 0 : made.back().index + 1;
                add(TxOp::insert(*id, obj, 0, index, after, value_to_op_type(item.value)), item.value);
            });
            return added;
        }
        if (obj.type == ObjType::Text) {
            const auto* text = std::get_if<hydrate::Text>(&value.content);
            if (text == nullptr)
                return fail(ErrorKind::InvalidOp, to_string(obj.type));
            const std::string content = text->value.make_string();
            size_t width = 0;
            const InsertPlace place{pos + made.size(), 0, ElemId{}, {}};
            TRY_ASSIGN(std::vector<TxOp> batch, text_elements(doc, obj, place, content, width, made.size()));
            if (PatchLog* log = active_log(); log != nullptr && !batch.empty())
                log->splice(obj.id, 0, content, {});
            std::ranges::move(batch, std::back_inserter(made));
            return {};
        }
        const auto* entries = std::get_if<hydrate::Map>(&value.content);
        if (obj.type != ObjType::Map || entries == nullptr)
            return fail(ErrorKind::InvalidOp, to_string(obj.type));
        // A map holds its keys in byte order already.
        for (const auto& [key, entry] : *entries) {
            TRY_ASSIGN(const OpId id, next_id(made.size()));
            add(TxOp::map(id, obj, key, value_to_op_type(entry.value)), entry.value);
        }
        return {};
    };
    Result<> filled;
    for (size_t next = 0; filled && next < queue.size(); ++next) {
        // Copied out of the queue, since filling can add to it and move its entries.
        const auto [obj, value] = queue[next];
        filled = fill(obj, *value);
    }
    // What was made before an error stays, as after any failed edit.
    doc.ops().splice(pos, made);
    for (TxOp& op : made)
        keep(std::move(op));
    return filled;
}

std::optional<ChangeHash> TransactionInner::commit(Lattiq& doc, const CommitOptions& options, Bytes* bytes) && {
    if (op_count_ == 0) {
        doc.remove_unused_actors();
        return std::nullopt;
    }
    std::ranges::sort(args_.deps);
    BuildChangeMetadata meta;
    // A dependency without a node in the history is left out, and the hashes are then read back
    // from the nodes, so both lists match entry by entry.
    for (const ChangeHash& dep : args_.deps) {
        if (const auto node = doc.history().node_of(dep))
            meta.deps.push_back(*node);
    }
    std::vector<ChangeHash> deps;
    for (const uint64_t node : meta.deps)
        deps.push_back(doc.history().hash(static_cast<NodeIdx>(node)));
    if (args_.author)
        meta.extra_bytes = Change::author_record(*args_.author);
    meta.message = options.message && !options.message->empty() ? options.message : std::nullopt;
    meta.actor = args_.actor;
    meta.seq = args_.seq;
    meta.start_op = args_.start_op;
    // Inclusive: 3 operations from 10 on end at 12.
    meta.max_op = args_.start_op + op_count_ - 1;
    meta.timestamp = options.time;

    // Straight from the kept operations: a view of each would take as much again as the runs save.
    const ChangeOpSource source = [this](const std::function<void(const ChangeOpView&)>& visit) {
        for_each_op(
            false,
            [&](const TxOp& op) {
                visit({op.fields(), op.pred()});
            },
            [&](const CharRun& run, OpId id, size_t, ElemId after, std::string_view text) {
                // Characters in a run overwrite nothing, or keep would have stored them whole, so
                // their predecessor list is empty.
                visit({OpFields{id, run.obj.id, KeyRef::seq(after), ScalarRef::text(text), std::nullopt, Action::Set,
                                true, false},
                       {}});
            });
    };
    WrittenChange written = write_change_from(meta, deps, source, doc.ops().actors());
    // Not read back and checked as a change from elsewhere is: that decoded and wrote it again, which for a large
    // commit took longer than writing it.
    auto change = Change::from_written(written.body(), written.num_ops);
    colbin::require(change.has_value(), "a change this engine wrote does not read back");
    if (spdlog::should_log(spdlog::level::trace)) {
        std::vector<std::string> listed;
        for (const ChangeHash& dep : deps)
            listed.push_back(dep.to_hex_string());
        // Within the commit, whose arguments come first.
        spdlog::trace("commit{{message={} time={}}}: committing transaction commit={} deps=[{}]",
                      options.message.value_or(""), options.time, written.hash.to_hex_string(),
                      fmt::join(listed, ", "));
    }
    doc.update_history(*change);
    doc.remove_unused_actors();
    if (bytes != nullptr)
        *bytes = std::move(written.bytes);
    return written.hash;
}

// Each operation recorded its row at the moment it was applied, so undoing starts from the newest
// for those rows still to be right. A run does not store the index, and 0 goes in instead.
size_t TransactionInner::rollback(Lattiq& doc) && {
    for_each_op(
        true, [&](const TxOp& op) { doc.ops().undo_op(op); },
        [&](const CharRun& run, OpId id, size_t pos, ElemId after, std::string_view text) {
            doc.ops().undo_op(TxOp::insert(id, run.obj, pos, 0, after, op::Put{std::string(text)}));
        });
    doc.remove_unused_actors();
    return op_count_;
}

std::optional<ChangeHash> commit_transaction(TransactionInner tx, Lattiq& doc, PatchLog& log,
                                             const CommitOptions& options) {
    // Copied before the commit uses up the transaction. A scoped transaction sets the log's heads
    // to the new change, or to its own dependencies when nothing was committed.
    const std::optional<std::vector<ChangeHash>> isolated =
        tx.scope() != nullptr ? std::optional(tx.args().deps) : std::nullopt;
    std::optional<ChangeHash> hash = std::move(tx).commit(doc, options);
    if (isolated)
        log.set_heads(hash ? std::vector{*hash} : *isolated);
    log.finish_transaction(doc.ops().actors());
    return hash;
}

Transaction::Transaction(Lattiq& doc, PatchLog log) : doc_(doc), log_(std::move(log)) {
    TransactionArgs args = doc_.transaction_args();
    colbin::require(log_.begin_transaction(doc_.ops().actors(), args.actor, args.seq).has_value(),
                    "the patch log belongs to another document");
    // The inner transaction keeps the address of log_, so the log must not move while it is open.
    inner_.emplace(std::move(args), &log_);
}

Transaction::~Transaction() {
    if (inner_)
        std::move(*this).rollback();
}

TransactionInner& Transaction::inner() {
    colbin::require(inner_.has_value(), "the transaction has ended");
    return *inner_;
}

Transaction::Committed Transaction::commit() && {
    // Taken out and cleared first, so the destructor finds nothing left to roll back, even when an
    // exception cuts the commit short.
    TransactionInner tx = std::move(inner());
    inner_.reset();
    std::optional<ChangeHash> hash = commit_transaction(std::move(tx), doc_, log_);
    return {hash, log_};
}

size_t Transaction::rollback() && {
    TransactionInner tx = std::move(inner());
    inner_.reset();
    const size_t undone = std::move(tx).rollback(doc_);
    log_.finish_transaction(doc_.ops().actors());
    return undone;
}

} // namespace lattiq
