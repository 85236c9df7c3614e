/*
 * Turns message and term entries into compact bytes and back. The `fields` overloads list what is
 * stored of each record and in what order; `Writer` and `Reader` both walk these lists, recursing
 * through lists, variants and boxes by overload. The bytes describe neither themselves nor their
 * version, so a change to a field list, an enumeration's order or a variant's order changes the
 * meaning of what is already stored. The reader checks each count, kind and flag as it goes, and
 * the first failure ends the decoding. Entries kept beside a row go through the same reader, with
 * the id and file left empty and, for messages, a plain text replaced by a mark.
 */
#include "core/model/entry_codec.h"

#include "base/utf8.h"

#include <concepts>
#include <optional>
#include <tuple>
#include <utility>

namespace tarvelin {
namespace {

/// Well above what the parsers let through, well below what the stack holds.
constexpr std::size_t kMaxListDepth = 512;

/// In place of a message value's presence byte: the value is the text of the row that keeps the form.
constexpr std::uint8_t kRowText = 2;

// Ignores const, so that one `fields` overload serves both sides: the writer gets a tuple of const
// references, the reader one of references it can fill.
template <class Record, class... Candidates>
concept OneOf = (std::same_as<std::remove_const_t<Record>, Candidates> || ...);

// The stored fields of each record in their stored order, for the writer and the reader alike.
// clang-format off
auto fields(OneOf<Text, StringLiteral, NumberLiteral> auto& r) { return std::tie(r.text); }
auto fields(OneOf<Variable> auto& r) { return std::tie(r.name); }
// `written_name` is not listed here: it is stored only for calls that have one, by the variant
// overloads, after these fields.
auto fields(OneOf<FunctionCall> auto& r) { return std::tie(r.name, r.args, r.options); }
auto fields(OneOf<MessageRef> auto& r) { return std::tie(r.id, r.attribute); }
auto fields(OneOf<TermRef> auto& r) { return std::tie(r.id, r.attribute, r.args); }
auto fields(OneOf<NamedExpr> auto& r) { return std::tie(r.name, r.value); }
auto fields(OneOf<Select> auto& r) { return std::tie(r.selector, r.variants); }
auto fields(OneOf<Match> auto& r) { return std::tie(r.selectors, r.variants); }
auto fields(OneOf<Markup> auto& r) { return std::tie(r.name, r.kind, r.options); }
auto fields(OneOf<VariantKey> auto& r) { return std::tie(r.kind, r.text); }
auto fields(OneOf<SelectVariant> auto& r) { return std::tie(r.key, r.is_default, r.value); }
auto fields(OneOf<MatchVariant> auto& r) { return std::tie(r.keys, r.is_default, r.value); }
auto fields(OneOf<Pattern> auto& r) { return std::tie(r.elements); }
auto fields(OneOf<std::pair<std::string, Pattern>> auto& r) { return std::tie(r.first, r.second); }
auto fields(OneOf<SpanInfo> auto& r) { return std::tie(r.file, r.line, r.column); }
auto fields(OneOf<MessageEntry, TermEntry> auto& r) { return std::tie(r.id, r.comment, r.value, r.attributes, r.span); }
// clang-format on

template <class T>
concept Record = requires(T& record) {
    // A type is a record once it has a `fields` overload; that alone makes it readable and
    // writable.
    fields(record);
};

/// A variant of which a function call is one kind. A call that keeps the name it was written with is stored as the
/// kind after the variant's last, its name as written after its fields: every other call is stored as before the
/// model kept that name, and what earlier builds stored reads as it did.
template <class... Kinds>
concept HoldsCalls = ((std::same_as<Kinds, FunctionCall> || std::same_as<Kinds, Boxed<FunctionCall>>) || ...);

/// The call that `value` holds, boxed or not; null for any other kind.
template <class... Kinds>
const FunctionCall* held_call(const std::variant<Kinds...>& value) {
    if constexpr ((std::same_as<Kinds, Boxed<FunctionCall>> || ...)) {
        const auto* boxed = std::get_if<Boxed<FunctionCall>>(&value);
        // The first star reaches the box, the second the call inside it.
        return boxed ? &**boxed : nullptr;
    } else {
        return std::get_if<FunctionCall>(&value);
    }
}

/// Makes `value` an empty call, boxed or not, and gives it.
template <class... Kinds>
FunctionCall& emplace_call(std::variant<Kinds...>& value) {
    if constexpr ((std::same_as<Kinds, Boxed<FunctionCall>> || ...))
        return *value.template emplace<Boxed<FunctionCall>>();
    else
        return value.template emplace<FunctionCall>();
}

// One past the last index: in a variant of three kinds, 0 to 2 are the kinds themselves and 3 is a
// call with its written name. Adding a kind to such a variant moves this number, and stored bytes
// that hold the old one would then be read as another kind.
template <class... Kinds>
constexpr std::size_t kWrittenCallKind = sizeof...(Kinds);

class Writer {
public:
    // LEB128: seven bits a byte, the lowest first, with the high bit set on all but the last byte.
    // 300 becomes 0xAC 0x02: its low seven bits are 0x2C, marked as continued, and 300 >> 7 is 2.
    void write(std::size_t number) {
        for (; number >= 0x80; number >>= 7)
            bytes.push_back(static_cast<std::uint8_t>(number | 0x80));
        bytes.push_back(static_cast<std::uint8_t>(number));
    }

    void write(bool flag) { bytes.push_back(flag); }
    // Stores the enumerator's number, so the order of both enumerations is part of the stored
    // form.
    void write(OneOf<MarkupKind, VariantKey::Kind> auto kind) { write(static_cast<std::size_t>(kind)); }
    void write(const Attributes& attributes) { write(attributes.values_container()); }
    void write(const FileName& file) {
        write(file.has_value());
        if (file)
            write(*file);
    }

    // The length counts bytes, not characters, and no terminator follows: "en" is 0x02 0x65 0x6E.
    void write(const std::string& text) {
        write(text.size());
        bytes.insert(bytes.end(), text.begin(), text.end());
    }

    template <class Value>
    void write(const std::optional<Value>& value) {
        write(value.has_value());
        if (value)
            write(*value);
    }

    template <class Item>
    void write(const std::vector<Item>& items) {
        write_list(items);
    }

    template <class Item, std::size_t N>
    void write(const SmallVector<Item, N>& items) {
        write_list(items);
    }

    template <class Items>
    void write_list(const Items& items) {
        write(items.size());
        for (const auto& item : items)
            write(item);
    }

    template <class... Kinds>
    void write(const std::variant<Kinds...>& value) {
        if constexpr (HoldsCalls<Kinds...>) {
            // Only a call with a written name takes the extra kind; one without falls through to
            // its ordinary index below.
            if (const FunctionCall* call = held_call(value); call && !call->written_name.empty()) {
                write(kWrittenCallKind<Kinds...>);
                write(*call);
                write(call->written_name);
                return;
            }
        }
        write(value.index());
        std::visit([this](const auto& kind) { this->write(kind); }, value);
    }

    // Boxing leaves no trace in the bytes, which are those of the value inside.
    template <class Kind>
    void write(const Boxed<Kind>& boxed) {
        write(*boxed);
    }

    // The fold writes the fields from left to right with nothing between them, so the reader can
    // find a field only by having read all those before it.
    void write(const Record auto& record) {
        std::apply([this](const auto&... field) { (this->write(field), ...); }, fields(record));
    }

    std::vector<std::uint8_t> bytes;
};

/// Every `read` answers whether the bytes held a whole, valid value.
class Reader {
public:
    // Both views are kept, not copied, so the bytes and the row's text must outlive the reader.
    explicit Reader(std::span<const std::uint8_t> bytes, std::optional<std::string_view> row_text = std::nullopt)
        : rest_(bytes), row_text_(row_text) {}

    bool read(Record auto& record) {
        // Stops at the first field that fails, which leaves the record partly filled.
        return std::apply([this](auto&... field) { return (this->read(field) && ...); }, fields(record));
    }

private:
    bool read_byte(std::uint8_t& byte) {
        if (rest_.empty())
            return false;
        byte = rest_.front();
        rest_ = rest_.subspan(1);
        return true;
    }

    bool read_leb128(std::size_t& number, int bits) {
        number = 0;
        std::uint8_t byte = 0;
        for (int shift = 0; read_byte(byte); shift += 7) {
            // Refuses bits that would not fit the width. For 64 bits the tenth byte comes at shift
            // 63 and may only be 0 or 1; for 32 bits the fifth comes at shift 28 and may be at
            // most 15. A continuation bit there fails too, so the shift never reaches the width.
            if (bits - shift < 7 && byte >> (bits - shift) != 0)
                return false;
            number |= std::size_t{byte & 0x7FU} << shift;
            if (byte < 0x80)
                return true;
        }
        return false;
    }

    bool read(std::size_t& number) { return read_leb128(number, 64); }
    bool read_kind(std::size_t& kind) { return read_leb128(kind, 32); }
    /// Everything counted takes at least a byte.
    bool read_count(std::size_t& count) { return read(count) && count <= rest_.size(); }

    bool read(bool& flag) {
        std::uint8_t byte = 0;
        // Only 0 and 1 pass, so a row-text mark of 2 is refused wherever no row's text was given.
        const bool valid = read_byte(byte) && byte <= 1;
        flag = byte == 1;
        return valid;
    }

    // `last` must be the enumerator with the highest number; one added after it is refused until
    // the callers below name it instead.
    template <class Enum>
    bool read_enum(Enum& value, Enum last) {
        std::size_t kind = 0;
        if (!read_kind(kind) || kind > static_cast<std::size_t>(last))
            return false;
        value = static_cast<Enum>(kind);
        return true;
    }

    bool read(MarkupKind& kind) { return read_enum(kind, MarkupKind::Close); }
    bool read(VariantKey::Kind& kind) { return read_enum(kind, VariantKey::Kind::CatchAll); }

    bool read(std::string& text) {
        std::size_t size = 0;
        // The size is held against the bytes left before anything is copied, so a damaged length
        // cannot reach past the end.
        if (!read_count(size))
            return false;
        text.assign(reinterpret_cast<const char*>(rest_.data()), size);
        rest_ = rest_.subspan(size);
        return is_valid_utf8(text);
    }

    template <class Value>
    bool read(std::optional<Value>& value) {
        bool present = false;
        return read(present) && (!present || read(value.emplace()));
    }

    /// A message's value, the only optional pattern, may be the row's text.
    bool read(std::optional<Pattern>& value) {
        // The mark is only looked at here and taken off once it matches; any other byte stays for
        // the ordinary presence flag below.
        if (row_text_ && !rest_.empty() && rest_.front() == kRowText) {
            rest_ = rest_.subspan(1);
            value = Pattern{{Text{std::string(*row_text_)}}};
            return true;
        }
        bool present = false;
        return read(present) && (!present || read(value.emplace()));
    }

    template <class Kind>
    bool read(Boxed<Kind>& boxed) {
        return read(*boxed);
    }

    bool read(FileName& file) {
        bool present = false;
        std::size_t size = 0;
        if (!read(present) || (present && !read_count(size)))
            return false;
        if (!present) {
            file = std::nullopt;
            return true;
        }
        const std::string_view name(reinterpret_cast<const char*>(rest_.data()), size);
        rest_ = rest_.subspan(size);
        // Entries are decoded one after another, those of a file together: their spans share the name again, as
        // when they were parsed.
        thread_local FileName last;
        // A name equal to the last one needs no UTF-8 check, since only names that passed it are
        // kept in `last`.
        if (!last || *last != name) {
            if (!is_valid_utf8(name))
                return false;
            last = FileName(name);
        }
        file = last;
        return true;
    }

    template <class... Kinds>
    bool read(std::variant<Kinds...>& value) {
        std::size_t kind = 0;
        std::size_t candidate = 0;
        if (!read_kind(kind))
            return false;
        if constexpr (HoldsCalls<Kinds...>) {
            // This number lies outside the variant's own indexes, so it must be handled before the
            // search over them.
            if (kind == kWrittenCallKind<Kinds...>) {
                FunctionCall& call = emplace_call(value);
                return read(call) && read(call.written_name);
            }
        }
        // Counts through the kinds until the index equals the stored number, then makes that kind
        // in place and reads into it. With kind 2, the third type is tried and no other, even if
        // its read fails; a number beyond the last matches nothing and gives false.
        return ((kind == candidate++ && read(value.template emplace<Kinds>())) || ...);
    }

    template <class Item, class Keep>
    bool read_list(Keep keep) {
        std::size_t count = 0;
        // `depth_` counts the lists open around this one, so that damaged bytes nesting ever
        // deeper fail at the limit instead of using up the stack.
        if (!read_count(count) || ++depth_ > kMaxListDepth)
            return false;
        for (; count > 0; --count) {
            Item item{};
            if (!read(item))
                return false;
            keep(std::move(item));
        }
        // Reached only when the list is complete. After a failure the depth stays raised, but
        // nothing more is read by then.
        --depth_;
        return true;
    }

    template <class Item>
    bool read(std::vector<Item>& items) {
        return read_list<Item>([&](Item&& item) { items.push_back(std::move(item)); });
    }

    template <class Item, std::size_t N>
    bool read(SmallVector<Item, N>& items) {
        return read_list<Item>([&](Item&& item) { items.push_back(std::move(item)); });
    }

    bool read(NamedExprs& exprs);
    bool read(Attributes& attributes);

    std::span<const std::uint8_t> rest_;
    std::optional<std::string_view> row_text_;
    std::size_t depth_ = 0;
};

// These two containers are filled by name rather than by plain appending, so each needs its own
// way to keep an item.
bool Reader::read(NamedExprs& exprs) {
    return read_list<NamedExpr>([&](NamedExpr&& named) { set_named(exprs, named.name, std::move(named.value)); });
}

bool Reader::read(Attributes& attributes) {
    using Attribute = std::pair<std::string, Pattern>;
    return read_list<Attribute>(
        [&](Attribute&& attribute) { attributes[attribute.first] = std::move(attribute.second); });
}

template <class Entry>
Result<std::vector<std::uint8_t>> encode(const Entry& entry) {
    // Checked before writing because the reader refuses such a name: the entry would be stored but
    // could not be read back.
    if (entry.span.file && !is_valid_utf8(*entry.span.file))
        return fail(TarvelinError::storage("path contains invalid UTF-8 characters"));
    Writer writer;
    // Most entries take less, so that their bytes are not moved as they grow.
    writer.bytes.reserve(128);
    writer.write(entry);
    return std::move(writer.bytes);
}

// True only for a single text element equal to the row's text byte for byte. An absent value is no
// match even for an empty row text, so it stays distinct from an empty message.
bool is_row_text(const std::optional<Pattern>& value, std::string_view row_text) {
    if (!value || value->elements.size() != 1)
        return false;
    const auto* text = std::get_if<Text>(&value->elements.front());
    return text && text->text == row_text;
}

// Must write the same sequence as `fields`, since `decode` reads both forms alike. The binding
// below names all five fields, so adding one to the entry's list stops this from compiling until
// it is dealt with here.
template <class Entry>
std::vector<std::uint8_t> encode_beside_row(const Entry& entry,
                                            std::optional<std::string_view> row_text = std::nullopt) {
    const auto& [id, comment, value, attributes, span] = fields(entry);
    Writer writer;
    writer.bytes.reserve(96);
    // The empty id still takes its length byte, which keeps the fields after it in place.
    writer.write(std::string());
    writer.write(comment);
    if constexpr (std::same_as<Entry, MessageEntry>) {
        // For a value "Save" the mark is one byte in place of eight: presence, element count,
        // kind, length and four letters.
        if (row_text && is_row_text(value, *row_text))
            writer.bytes.push_back(kRowText);
        else
            writer.write(value);
    } else {
        writer.write(value);
    }
    writer.write(attributes);
    // Line and column are kept but the file is not, so there is no path to check and this form has
    // no failure of its own.
    writer.write(SpanInfo{{}, span.line, span.column});
    return std::move(writer.bytes);
}

template <class Entry>
Result<Entry> decode(std::span<const std::uint8_t> bytes, std::optional<std::string_view> row_text = std::nullopt) {
    Entry entry;
    // Whatever went wrong inside, the caller gets this one error and no partly read entry.
    if (!Reader(bytes, row_text).read(entry))
        return fail(TarvelinError::storage("malformed stored entry"));
    return entry;
}

} // namespace

Result<std::vector<std::uint8_t>> encode_entry(const MessageEntry& entry) {
    return encode(entry);
}

Result<std::vector<std::uint8_t>> encode_entry(const TermEntry& entry) {
    return encode(entry);
}

// Without a row text the value is written whole, so `decode_message_entry` can read the result.
Result<std::vector<std::uint8_t>> encode_entry_beside_row(const MessageEntry& entry) {
    return encode_beside_row(entry);
}

Result<std::vector<std::uint8_t>> encode_entry_beside_row(const TermEntry& entry) {
    return encode_beside_row(entry);
}

Result<std::vector<std::uint8_t>> encode_entry_beside_row(const MessageEntry& entry, std::string_view row_text) {
    return encode_beside_row(entry, row_text);
}

// Given no row text, this refuses a form that carries the mark.
Result<MessageEntry> decode_message_entry(std::span<const std::uint8_t> bytes) {
    return decode<MessageEntry>(bytes);
}

Result<TermEntry> decode_term_entry(std::span<const std::uint8_t> bytes) {
    return decode<TermEntry>(bytes);
}

// The mark says nothing of the text it stands for, so `row_text` must be the one given at
// encoding; another would silently become the message's value.
Result<MessageEntry> decode_message_entry_beside_row(std::span<const std::uint8_t> bytes, std::string_view row_text) {
    return decode<MessageEntry>(bytes, row_text);
}

} // namespace tarvelin
