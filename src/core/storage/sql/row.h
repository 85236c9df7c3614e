#pragma once

#include "base/error.h"

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3_stmt;

namespace tarvelin::sql {

using Blob = std::vector<std::uint8_t>;

/// Text or bytes that a statement reads where they are, for rows of many values: they must outlive the statement's
/// use of them, as a parsed file's texts do its rows. Copying them into the rows cost the thread that stores a first
/// sync an allocation a value.
struct Borrowed {
    std::variant<std::string_view, std::span<const std::uint8_t>> data;
};

/// A parameter of a statement. An absent optional is NULL, and an unsigned number keeps its 64 bits.
struct Value {
    template <std::integral Number>
    Value(Number number) : data(static_cast<std::int64_t>(number)) {}
    Value(std::string text) : data(std::move(text)) {}
    Value(std::string_view text) : data(std::string(text)) {}
    Value(const char* text) : data(std::string(text)) {}
    Value(Blob bytes) : data(std::move(bytes)) {}
    Value(std::nullopt_t) {}
    Value(Borrowed borrowed) : data(borrowed) {}
    template <class T>
    Value(const std::optional<T>& value) : Value(value ? Value(*value) : Value(std::nullopt)) {}

    std::variant<std::monostate, std::int64_t, std::string, Blob, Borrowed> data;
};

inline Value borrow(std::string_view text) {
    return Borrowed{text};
}
inline Value borrow(const std::string& text) {
    return borrow(std::string_view(text));
}
/// A temporary would be gone before the statement reads it.
Value borrow(std::string&& text) = delete;
inline Value borrow(const std::optional<std::string>& text) {
    return text ? borrow(std::string_view(*text)) : Value(std::nullopt);
}
inline Value borrow(const std::optional<Blob>& bytes) {
    return bytes ? Value(Borrowed{std::span<const std::uint8_t>(*bytes)}) : Value(std::nullopt);
}

/// The parameters ?1, ?2 and so on.
using Values = std::vector<Value>;

/// A caller's limit for a LIMIT clause, or `fallback` when SQLite has no such number.
std::int64_t row_limit(std::size_t limit, std::int64_t fallback);

/// The condition, to follow a WHERE, that `column` is one of the values of the JSON array bound to `?parameter`: one
/// statement for any number of them.
std::string and_in_json_array(std::string_view column, std::size_t parameter);
/// The numbers as the JSON array that `and_in_json_array` takes.
std::string json_integers(std::span<const std::int64_t> numbers);

/// Whether a value read in place is the one held: both absent, or both there and equal.
template <class Read, class Held>
bool same_as_held(const std::optional<Read>& read, const std::optional<Held>& held) {
    return read.has_value() == held.has_value() && (!read || std::ranges::equal(*read, *held));
}

/// A result row, read from left to right, or from the column named by `at`. Nothing is converted: a column of another
/// type, or a name the query does not select, fails the whole query.
class Row {
public:
    explicit Row(sqlite3_stmt* statement) : statement_(statement) {}
    /// With the names of the statement's columns, read once for all its rows: asking SQLite for each name at each
    /// `at` took a fifth of reading a locale's rows.
    Row(sqlite3_stmt* statement, std::span<const std::string_view> names) : statement_(statement), names_(names) {}

    /// The row, to be read next from the column of that name.
    Row& at(std::string_view name);

    std::int64_t integer();
    bool flag() { return integer() != 0; }
    double real();
    std::string text();
    Blob blob();

    std::optional<std::int64_t> optional_integer() { return skip_null() ? std::nullopt : std::optional(integer()); }
    std::optional<std::string> optional_text() { return skip_null() ? std::nullopt : std::optional(text()); }
    std::optional<Blob> optional_blob() { return skip_null() ? std::nullopt : std::optional(blob()); }

    /// The text or bytes where SQLite holds them, for as long as the row is being read.
    std::string_view text_view();
    std::span<const std::uint8_t> blob_view();
    std::optional<std::string_view> optional_text_view() {
        return skip_null() ? std::nullopt : std::optional(text_view());
    }
    std::optional<std::span<const std::uint8_t>> optional_blob_view() {
        return skip_null() ? std::nullopt : std::optional(blob_view());
    }

    const std::optional<TarvelinError>& fault() const { return fault_; }

private:
    /// The index of the next column, which should be of this type.
    int take(int type);
    bool skip_null();

    sqlite3_stmt* statement_;
    std::span<const std::string_view> names_;
    int next_ = 0;
    std::optional<TarvelinError> fault_;
};

} // namespace tarvelin::sql
