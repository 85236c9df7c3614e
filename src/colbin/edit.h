#pragma once

#include "colbin/iter.h"
#include "colbin/slab_edit.h"
#include "colbin/slab_merge.h"

#include <type_traits>
#include <vector>

namespace colbin {

/// One splice of a column: removes a range, takes the items that go in its place, and is closed. Until
/// then nothing else may look at the column.
template <class T, class WeightFn = LenWeight>
class Edit {
public:
    Edit(Column<T, WeightFn>& column, uint64_t index, uint64_t del)
        : column_(column),
          start_(locate(column, index, del)),
          slab_edit_(column.slabs_[start_.slab], start_.offset, column.max_segments_, column.spare_),
          inserts_only_(del == 0),
          appends_(index == column.len()) {
        if (del > 0)
            remove_through(column.index_.find_slab(index + del - 1), del);
    }

    Edit(const Edit&) = delete;
    Edit& operator=(const Edit&) = delete;
    ~Edit() { close(); }

    void push(const T& value, uint64_t count = 1) {
        if (kSummed || appends_) {
            if constexpr (std::is_same_v<WeightFn, LenWeight>)
                pushed_.len += count;
            else
                WeightFn::accumulate_run(pushed_, {count, value});
        }
        pending_.append_n(value, count, sink());
    }

    void close() {
        if (!std::exchange(open_, false))
            return;
        pending_.do_flush(sink());
        std::vector<Slab> further = slab_edit_.close();
        const Range written{start_.slab, start_.slab + 1 + further.size()};
        column_.slabs_.replace(dropped_, std::move(further));
        const Range changed = try_merge_range<Encoding>(column_.slabs_, written, column_.max_segments_);
        // Items put into one slab that stays as it was add their weight to it, which saves decoding the slab again.
        // Any weight can take items appended at the end so; others, only a weight that is a plain sum.
        if (inserts_only_ && changed.len() == 1 && column_.slabs_.size() == column_.index_.len()) {
            if (appends_)
                return column_.index_.extend_last(pushed_);
            if (kSummed)
                return column_.index_.add_to_slab(changed.start, pushed_);
        }
        column_.reconcile(changed);
    }

private:
    using Encoding = typename ColumnEncoding<T>::Encoding;
    using Weight = typename WeightFn::Weight;

    /// Whether a slab's weight is the plain sum of its items' weights, so that it grows by what is added.
    static constexpr bool kSummed = [] {
        if constexpr (std::is_same_v<WeightFn, LenWeight>)
            return true;
        else if constexpr (requires { WeightFn::kIsSum; })
            return WeightFn::kIsSum;
        else
            return false;
    }();

    static SlabOffset locate(Column<T, WeightFn>& column, uint64_t index, uint64_t del) {
        column.require_range(index, del);
        if (index < column.len())
            return column.index_.find_slab(index);
        if (column.slabs_.empty())
            column.slabs_.emplace_back();
        return {column.slabs_.size() - 1, column.slabs_.back().len};
    }

    auto sink() {
        return [this](typename Encoding::Cell cell, uint64_t count) { slab_edit_.push(cell, count); };
    }

    /// Slabs between the first and the `last` removed item are dropped without being decoded, when the edit
    /// is closed: until then the edited slab must stay where it is.
    void remove_through(SlabOffset last, uint64_t del) {
        if (last.slab == start_.slab)
            return slab_edit_.remove(del);
        slab_edit_.continue_with(std::move(column_.slabs_[last.slab]));
        slab_edit_.remove(last.offset + 1);
        dropped_.end = last.slab + 1;
    }

    Column<T, WeightFn>& column_;
    SlabOffset start_;
    /// The slabs after the edited one that the edit removes.
    Range dropped_{start_.slab + 1, start_.slab + 1};
    SlabEdit<Encoding> slab_edit_;
    RleState<T> pending_;
    /// What the pushed items weigh, while `kSummed` or `appends_`.
    Weight pushed_{};
    bool inserts_only_;
    /// The items go after the column's last.
    bool appends_;
    bool open_ = true;
};

} // namespace colbin
