/*
 * Turns stored columns back into operations, one row at a time. `OpIter` moves its per-row readers
 * in step and decodes into a single reused `Op`. The other operation readers choose rows on top of
 * it: by listed positions, by visibility, or by looking one visible operation ahead to find the
 * last of each key. Payloads and successors are located by prefix sums over the rows before them.
 */
#include "lattiq/op_set/op_iter.h"

#include "lattiq/op_set/stored_ids.h"

namespace lattiq {

// The payloads start where the prefix of `meta_` points, so `meta_` has to be set up first.
ValueIter::ValueIter(const Columns& cols, Range rows)
    : meta_(cols.value_meta.iter_range(rows)), payloads_(cols.value.iter_at(meta_.prefix())) {}

Parsed<ScalarRef> ValueIter::try_next() {
    const ValueMeta meta = meta_.next()->value;
    return ScalarRef::read(meta.type(), payloads_.take(meta.length()));
}

void ValueIter::skip(size_t rows) {
    meta_.skip(rows);
    payloads_.seek_to(meta_.prefix());
}

OpIter::OpIter(const Columns& cols, Range rows)
    : id_actor_(cols.id_actor.iter_range(rows)),
      id_ctr_(cols.id_ctr.iter_range(rows)),
      obj_actor_(cols.obj_actor.iter_range(rows)),
      obj_ctr_(cols.obj_ctr.iter_range(rows)),
      key_actor_(cols.key_actor.iter_range(rows)),
      key_ctr_(cols.key_ctr.iter_range(rows)),
      key_str_(cols.key_str.iter_range(rows)),
      insert_(cols.insert.items().iter_range(rows)),
      action_(cols.action.iter_range(rows)),
      values_(cols, rows),
      mark_name_(cols.mark_name.iter_range(rows)),
      expand_(cols.expand.iter_range(rows)),
      succ_count_(cols.succ_count.iter_range(rows)),
      succ_actor_(cols.succ_actor.iter()),
      succ_ctr_(cols.succ_ctr.iter()),
      inc_(cols.index.inc.iter()) {}

Parsed<Op*> OpIter::try_next() {
    if (id_actor_.remaining() == 0)
        return nullptr;
    op_.pos = pos();
    op_.id = {*id_ctr_.next(), index_of(*id_actor_.next())};
    TRY(read_key());
    op_.insert = *insert_.next();
    op_.action = *action_.next();

    const Parsed<ObjId> obj = load_obj_id(index_of(*obj_actor_.next()), *obj_ctr_.next());
    // Returning here leaves the columns not yet read a row behind the others, so reading can't go
    // on after an error.
    if (!obj)
        return tl::unexpected(obj.error().within("invalid OpId"));
    op_.obj = *obj;
    const Parsed<ScalarRef> value = values_.try_next();
    if (!value)
        return tl::unexpected(value.error().within("invalid value"));
    op_.value = *value;

    op_.expand = *expand_.next();
    op_.mark_name = *mark_name_.next();
    read_successors();
    return &op_;
}

Op* OpIter::next() {
    const Parsed<Op*> op = try_next();
    if (!op)
        colbin::fatal(op.error().message);
    return *op;
}

// The successor columns are left where they are; `read_successors` works out their distance
// itself.
void OpIter::skip(size_t rows) {
    const auto skip_all = [rows](auto&... columns) { (columns.skip(rows), ...); };
    if (rows != 0)
        skip_all(id_actor_, id_ctr_, obj_actor_, obj_ctr_, key_actor_, key_ctr_, key_str_, insert_, action_, values_,
                 mark_name_, expand_, succ_count_);
}

Parsed<> OpIter::read_key() {
    const std::optional<std::string_view> text = *key_str_.next();
    TRY_ASSIGN(const std::optional<ElemId> elem, load_elem_id(index_of(*key_actor_.next()), *key_ctr_.next()));
    // A row has either a map key or an element: both together are as wrong as neither.
    if (text.has_value() == elem.has_value())
        return malformed(text ? "invalid key" : "missing key");
    op_.key = {text, elem.value_or(ElemId{})};
    return {};
}

void OpIter::read_successors() {
    // Taken before `next()` moves the prefix past this row. With counts 2, 0, 3 the third row
    // starts at entry 2; if the first row was skipped, the readers still stand at 0 and are 2
    // behind.
    op_.succ_pos = succ_count_.prefix();
    op_.succ.resize(succ_count_.next()->value);
    if (op_.succ.empty())
        return;
    // Most rows have no successors, so these readers catch up only when they are needed.
    const size_t behind = op_.succ_pos - succ_actor_.pos();
    succ_actor_.skip(behind);
    succ_ctr_.skip(behind);
    inc_.skip(behind);
    // While a document is being loaded, `inc` is still empty.
    for (Successor& next : op_.succ)
        next = {{*succ_ctr_.next(), index_of(*succ_actor_.next())}, inc_.next().value_or(std::nullopt)};
}

SelectedOps::SelectedOps(const Columns& cols, std::vector<size_t> positions)
    : rows_(cols, {0, cols.len()}), positions_(std::move(positions)) {}

const Op* SelectedOps::next() {
    if (taken_ == positions_.size())
        return nullptr;
    // The distance is unsigned and `rows_` stands one past the last row returned, so positions
    // must ascend without repeats.
    rows_.skip(positions_[taken_++] - rows_.pos());
    return rows_.next();
}

VisibleOps::VisibleOps(const Columns& cols, Range rows, const Clock* clock)
    : rows_(cols, rows), clock_(clock), visible_(cols.index.visible.iter_range(rows)) {}

const Op* VisibleOps::next() {
    Op* op = clock_ != nullptr ? next_at_clock() : next_by_index();
    if (op != nullptr)
        op->fix_counter(clock_);
    return op;
}

Op* VisibleOps::next_at_clock() {
    Op* op = rows_.next();
    while (op != nullptr && !op->visible_at(clock_))
        op = rows_.next();
    return op;
}

// With 3 hidden rows from row 10 and then 2 visible ones, the first run moves nothing in `rows_`;
// the second skips it from 10 to 13 and leaves 2 rows to hand out.
Op* VisibleOps::next_by_index() {
    while (left_in_run_ == 0) {
        const size_t start = visible_.pos();
        const auto run = visible_.next_run();
        if (!run)
            return nullptr;
        if (run->value) {
            rows_.skip(start - rows_.pos());
            left_in_run_ = run->count;
        }
    }
    --left_in_run_;
    return rows_.next();
}

TopOps::TopOps(const Columns& cols, Range rows, const Clock* clock)
    : visible_(cols, rows, clock), ahead_(visible_.next()) {}

const Op* TopOps::next() {
    if (ahead_ == nullptr)
        return nullptr;
    // Copied because `ahead_` points at the operation that the next read overwrites. Of visible
    // values a, b, c of one key, c is returned with `conflict` set.
    top_ = *ahead_;
    while ((ahead_ = visible_.next()) != nullptr && ahead_->target() == top_.target()) {
        top_ = *ahead_;
        top_.conflict = true;
    }
    return &top_;
}

} // namespace lattiq
