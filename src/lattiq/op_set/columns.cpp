/*
 * Keeps the parallel columns of the operation table in step as rows and successors come and go.
 * Most columns hold one cell per row, but payload bytes and successors lie in flat columns, where
 * a row's part starts at the sum of the lengths or counts of the rows before it. An edit therefore
 * has to change a flat column and its length or count column together, or the offsets of all later
 * rows shift.
 */
#include "lattiq/op_set/columns.h"

#include <vector>

namespace lattiq {
namespace {

template <class T>
std::optional<T> present_if(bool condition, T value) {
    return condition ? std::optional(value) : std::nullopt;
}

/// Inserts `cell(item)` for each of `items` at `pos`.
template <class Column, class Item, class Cell>
void insert_cells(Column& column, size_t pos, std::span<const Item> items, Cell cell) {
    using Value = decltype(cell(items.front()));
    // A single row, or a single successor, goes through a stack array and needs no heap
    // allocation.
    if (items.size() == 1)
        return column.splice(pos, 0, std::array<Value, 1>{cell(items.front())});
    std::vector<Value> cells;
    cells.reserve(items.size());
    for (const Item& item : items)
        cells.push_back(cell(item));
    column.splice(pos, 0, cells);
}

// `succ_pos` counts successors, not rows. These three columns share it and must stay equally long,
// as `remove_successor` removes from the same three.
void insert_successors(Columns& cols, size_t succ_pos, std::span<const Successor> successors) {
    using Next = const Successor&;
    insert_cells(cols.succ_actor, succ_pos, successors, [](Next next) { return StoredActor{next.id.actor}; });
    insert_cells(cols.succ_ctr, succ_pos, successors, [](Next next) { return next.id.counter; });
    insert_cells(cols.index.inc, succ_pos, successors, [](Next next) { return next.increment; });
}

/// Fills the columns that have no entry per row: the payloads and the successors.
void insert_row_contents(Columns& cols, size_t pos, std::span<const NewRow> rows) {
    // The new rows are adjacent, so their payloads and successors are too, and one splice at the
    // first row's offset places them all. With successor counts 2, 0 and 1 ahead of `pos`, the new
    // successors go in at 3.
    Bytes payloads;
    std::vector<Successor> successors;
    for (const NewRow& row : rows) {
        row.value.append_payload(payloads);
        successors.insert(successors.end(), row.succ.begin(), row.succ.end());
    }
    if (!payloads.empty())
        cols.value.splice_slice(cols.value_meta.get_prefix(pos), 0, payloads);
    if (!successors.empty())
        insert_successors(cols, cols.succ_count.get_prefix(pos), successors);
}

template <class... Column>
void remove_cell(size_t pos, Column&... columns) {
    (columns.splice(pos, 1, {}), ...);
}

} // namespace

RowState Indexes::state_at(size_t pos) const {
    // `pos` must be an existing row, since the results are dereferenced unchecked.
    return {*visible.get(pos), *top.get(pos), *text.get(pos)};
}

void Indexes::set_state(size_t pos, const RowState& state) {
    visible.splice(pos, 1, {state.visible});
    top.splice(pos, 1, {state.top});
    text.splice(pos, 1, {state.width});
}

void Columns::insert_rows(size_t pos, std::span<const NewRow> rows) {
    using Row = const NewRow&;
    const auto fill = [&](auto& column, auto cell) { insert_cells(column, pos, rows, cell); };
    insert_row_contents(*this, pos, rows);
    fill(id_actor, [](Row row) { return StoredActor{row.id.actor}; });
    fill(id_ctr, [](Row row) { return row.id.counter; });
    fill(obj_actor, [](Row row) { return present_if(!row.obj.is_root(), StoredActor{row.obj.id.actor}); });
    fill(obj_ctr, [](Row row) { return present_if(!row.obj.is_root(), row.obj.id.counter); });
    // The two key columns tell three cases apart: an element stores actor and counter, the head of
    // a sequence stores counter 0 without an actor, and a map key has no counter but a string.
    fill(key_actor, [](Row row) { return present_if(!row.key.elem.is_head(), StoredActor{row.key.elem.id.actor}); });
    fill(key_ctr, [](Row row) { return present_if(!row.key.is_map(), row.key.elem.id.counter); });
    fill(key_str, [](Row row) { return row.key.map_key; });
    fill(insert, [](Row row) { return row.insert; });
    fill(action, [](Row row) { return row.action; });
    fill(expand, [](Row row) { return row.expand; });
    fill(mark_name, [](Row row) { return row.mark_name; });
    fill(value_meta, [](Row row) { return row.value.meta(); });
    fill(succ_count, [](Row row) { return static_cast<uint32_t>(row.succ.size()); });
    // `insert_cells` calls this once per row, in row order, so each row enters the mark index a
    // single time.
    fill(index.mark.data, [&](Row row) { return index.mark.enter(row); });
    fill(index.text, [](Row row) { return row.state.width; });
    fill(index.top, [](Row row) { return row.state.top; });
    fill(index.visible, [](Row row) { return row.state.visible; });
}

void Columns::remove_row(size_t pos, OpId id) {
    // The payload goes first because its length is read from this row's `value_meta` cell; once
    // the cells are removed, `pos` names the next row. Successors are not removed here, so the row
    // must have none left, or its entries would be counted to later rows.
    value.splice_slice(value_meta.get_prefix(pos), value_meta.get(pos)->length(), {});
    remove_cell(pos, id_actor, id_ctr, obj_actor, obj_ctr, key_actor, key_ctr, key_str, insert, action, expand,
                mark_name, value_meta, succ_count, index.text, index.top, index.visible);
    index.mark.remove(pos, id);
}

void Columns::insert_successor(const SuccInsert& entry) {
    // Raising the count makes room for the entry in this row's range and moves the start of all
    // later rows by one, matching the insertion at `succ_pos`.
    succ_count.splice(entry.pos, 1, {*succ_count.get(entry.pos) + 1});
    insert_successors(*this, entry.succ_pos, {&entry.successor, 1});
}

void Columns::remove_successor(const SuccInsert& entry) {
    succ_count.splice(entry.pos, 1, {*succ_count.get(entry.pos) - 1});
    remove_cell(entry.succ_pos, succ_actor, succ_ctr, index.inc);
}

// `new_index` is indexed by the old position and gives the new one: when an actor joins at 1 in a
// table of three, it is 0, 2, 3. An actor marked as removed must no longer occur in the columns,
// or the check fails.
void Columns::remap_actors(std::span<const ActorIdx> new_index) {
    const auto remapped = [&](StoredActor actor) {
        colbin::require(new_index[index_of(actor)] != kRemovedActor, "cant rewrite - actor is present");
        return StoredActor{new_index[index_of(actor)]};
    };
    id_actor.remap(remapped);
    obj_actor.remap(remapped);
    key_actor.remap(remapped);
    succ_actor.remap(remapped);
    // The mark index holds actor positions as well, so it has to follow the same table.
    index.mark.remap_actors(new_index);
}

} // namespace lattiq
