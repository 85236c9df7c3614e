#pragma once

#include "colbin/column.h"

#include <initializer_list>
#include <optional>

namespace colbin {

/// Writes a whole column from items given in order. Saving uses the encoder up.
template <class T>
class Encoder {
public:
    /// Appends the encoding of `values`, any range of items, to `out` and returns the range written.
    template <class Values = std::initializer_list<T>>
    static Range encode_to(Bytes& out, Values&& values) {
        return of(values).save_to(out);
    }

    template <class Values = std::initializer_list<T>>
    static Range encode_to_unless(Bytes& out, Values&& values, const T& default_value) {
        return of(values).save_to_unless(out, default_value);
    }

    void append(const T& value, uint64_t count = 1) { pending_.append_n(value, count, sink()); }

    Range save_to(Bytes& out) { return append_bytes(out, finish()); }

    /// As `save_to`, but writes nothing if every item equals `default_value`.
    Range save_to_unless(Bytes& out, const T& default_value) {
        if (written_.len == 0 && pending_.is_single_run_of(default_value))
            return {out.size(), out.size()};
        return save_to(out);
    }

    /// As `save_to`, with every present value v replaced by `mapping(v)`.
    template <class Mapping>
    Range save_to_and_remap(Bytes& out, Mapping mapping) {
        return remapped(mapping).save_to(out);
    }

    template <class Mapping>
    Range save_to_unless_and_remap(Bytes& out, const T& default_value, Mapping mapping) {
        return remapped(mapping).save_to_unless(out, default_value);
    }

    /// The items as an editable `Column` or `PrefixColumn` whose slabs hold up to `max_segments`.
    template <class Target = Column<T>>
    Target into_column(uint64_t max_segments = kDefaultMaxSegments) {
        auto column = Target::load_with(finish(), {.max_segments = max_segments});
        if (!column)
            fatal(column.error().message);
        return std::move(*column);
    }

private:
    using Encoding = typename ColumnEncoding<T>::Encoding;

    template <class Values>
    static Encoder of(Values& values) {
        Encoder encoder;
        for (auto&& value : values)
            encoder.append(value);
        return encoder;
    }

    auto sink() {
        return [this](typename Encoding::Cell cell, uint64_t count) { Encoding::append(written_, cell, count); };
    }

    ByteView finish() {
        pending_.do_flush(sink());
        return written_.bytes;
    }

    template <class Mapping>
    Encoder remapped(Mapping& mapping) {
        Encoder mapped;
        for (typename ColumnEncoding<T>::Decoder decoder(finish()); const auto run = decoder.next_run();)
            mapped.append(map_present(run->value, mapping), run->count);
        return mapped;
    }

    Slab written_;
    RleState<T> pending_;
};

template <class T>
using RleEncoder = Encoder<T>;
using BoolEncoder = Encoder<bool>;

/// Writes a whole delta column from absolute values given in order. Saving uses the encoder up.
class DeltaEncoder {
public:
    using Value = std::optional<int64_t>;

    /// Appends the encoding of `values`, any range of integers or optional ones, and returns the range written.
    template <class Values = std::initializer_list<Value>>
    static Range encode_to(Bytes& out, Values&& values) {
        return of(values).save_to(out);
    }

    template <class Values = std::initializer_list<Value>>
    static Range encode_to_unless(Bytes& out, Values&& values, Value default_value) {
        return of(values).save_to_unless(out, default_value);
    }

    void append(Value value, uint64_t count = 1);

    Range save_to(Bytes& out) { return deltas_.save_to(out); }

    /// As `save_to`, but writes nothing if every value equals `default_value`.
    Range save_to_unless(Bytes& out, Value default_value);

private:
    template <class Values>
    static DeltaEncoder of(Values& values) {
        DeltaEncoder encoder;
        for (const auto value : values) {
            if constexpr (std::is_same_v<decltype(value), const uint64_t>)
                encoder.append(to_i64(value));
            else
                encoder.append(value);
        }
        return encoder;
    }

    static int64_t to_i64(uint64_t value);

    Encoder<Value> deltas_;
    int64_t last_ = 0;
    Item<Value> first_ = Item<Value>::end();
    bool all_equal_ = true;
};

} // namespace colbin
