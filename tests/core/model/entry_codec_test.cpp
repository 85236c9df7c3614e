/*
 * Pins down the byte form of stored messages and terms, in both directions. Entries are encoded
 * and compared with literal bytes, so a changed kind number or field order shows at once, then
 * decoded and compared with the original. A second form, stored beside a table row, leaves out
 * what the row already has, and its reader needs the row's text again. The remaining tests feed
 * the decoder truncated, unusual and malformed bytes, where it must answer with a value or an
 * error.
 */
#include "core/model/entry_codec.h"

#include "support/results.h"

namespace tarvelin {
namespace {

using namespace test;
using Bytes = std::vector<std::uint8_t>;

/// A message without id, comment, attributes or span around the encoded pattern.
Bytes message_with(Bytes pattern) {
    // In front go an empty id, an absent comment and the mark of a value that is present; behind
    // go zero attributes and an absent file, line and column.
    pattern.insert(pattern.begin(), {0, 0, 1});
    pattern.insert(pattern.end(), {0, 0, 0, 0});
    return pattern;
}

// Holds the element kinds other than plain text and variables at top level; those two occur
// inside, in the variants and selectors. Option "z" stands before "a" on purpose: the expected
// bytes keep the given order, and sorting would break them.
Pattern every_kind() {
    const NamedExprs options{{"z", NumberLiteral{"1"}}, {"a", StringLiteral{"s"}}};
    const Pattern text{{Text{"t"}}};
    return {{FunctionCall{"F", {MessageRef{"m"}, TermRef{"t"}}, options}, MessageRef{"m", "a"}, TermRef{"t", "a"},
             Select{Variable{"n"}, {{VariantKey::number("1"), true, text}}},
             Match{{FunctionCall{"G"}}, {{{VariantKey::identifier("k")}, false, text}}}, Markup{"b", MarkupKind::Close},
             StringLiteral{"s"}, NumberLiteral{"2"}}};
}

// Data already stored is read by this layout, so a failure here means that old bytes would no
// longer decode as they were written, not that the expectation is out of date.
TEST(EntryCodec, StoredLayoutNeverChanges) {
    const MessageEntry hi{.id = "hi", .value = Pattern{{Text{"H"}, Variable{"n"}}}, .span = {"a.mf2", 3, 1}};
    EXPECT_EQ(must(encode_entry(hi)),
              (Bytes{2, 'h', 'i', 0, 1, 2, 0, 1, 'H', 1, 1, 'n', 0, 1, 5, 'a', '.', 'm', 'f', '2', 1, 3, 1, 1}));

    // clang-format off
    const Bytes pattern{8,
        4, 1, 'F', 2, 4, 1, 'm', 0, 5, 1, 't', 0, 0, 2, 1, 'z', 2, 1, '1', 1, 'a', 1, 1, 's',
        5, 1, 'm', 1, 1, 'a',
        6, 1, 't', 1, 1, 'a', 0,
        7, 0, 1, 'n', 1, 1, 1, '1', 1, 1, 0, 1, 't',
        8, 1, 3, 1, 'G', 0, 0, 1, 1, 0, 1, 'k', 0, 1, 0, 1, 't',
        9, 1, 'b', 2, 0,
        2, 1, 's',
        3, 1, '2'};
    // clang-format on
    EXPECT_EQ(must(encode_entry(MessageEntry{.value = every_kind()})), message_with(pattern));
    // Integers are written seven bits at a time, lowest first, with the high bit marking that more
    // follow: 300 is 2 * 128 + 44, hence 0xAC, 2. A term's value has no presence byte, unlike a
    // message's.
    EXPECT_EQ(must(encode_entry(TermEntry{.span = {.line = 300}})), (Bytes{0, 0, 0, 0, 0, 1, 0xAC, 2, 0}));

    // A call that keeps the name it was written with is the kind after its variant's last, that name after its fields.
    const Pattern written{
        {FunctionCall{"NUMBER", {Variable{"n"}}, {}, "integer"}, Select{FunctionCall{"DATETIME", {}, {}, "time"}, {}}}};
    // clang-format off
    const Bytes written_pattern{2,
        10, 6, 'N', 'U', 'M', 'B', 'E', 'R', 1, 0, 1, 'n', 0, 7, 'i', 'n', 't', 'e', 'g', 'e', 'r',
        7, 6, 8, 'D', 'A', 'T', 'E', 'T', 'I', 'M', 'E', 0, 0, 4, 't', 'i', 'm', 'e', 0};
    // clang-format on
    EXPECT_EQ(must(encode_entry(MessageEntry{.value = written})), message_with(written_pattern));
}

TEST(EntryCodec, ReadsBackWholeEntriesOnly) {
    const Pattern written{
        {FunctionCall{"NUMBER", {FunctionCall{"DATETIME", {Variable{"d"}}, {}, "date"}}, {}, "integer"}}};
    // SIZE_MAX needs the longest integer form, and 128 is the first value that takes two bytes.
    // The attribute "a" has an empty pattern, which must come back as present.
    const TermEntry term{
        "brand", "é", every_kind(), {{"z", every_kind()}, {"a", {}}, {"w", written}}, {"x.ftl", SIZE_MAX, 128}};
    Bytes bytes = must(encode_entry(term));
    // Each proper prefix, from no bytes up to one byte short, must be refused, so a cut-off entry
    // cannot pass for a shorter one.
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(decode_term_entry(Bytes(bytes.begin(), bytes.begin() + size))) << size;
    // Bytes after a complete entry are not an error: the decoder stops at the entry's end.
    bytes.push_back(0xFF);
    EXPECT_EQ(must(decode_term_entry(bytes)), term);
}

TEST(EntryCodec, BesideARowKeepsNeitherTheIdNorTheFile) {
    const MessageEntry hi{.id = "hi", .value = Pattern{{Text{"H"}, Variable{"n"}}}, .span = {"/p/a.mf2", 3, 1}};
    EXPECT_EQ(must(encode_entry_beside_row(hi)), (Bytes{0, 0, 1, 2, 0, 1, 'H', 1, 1, 'n', 0, 0, 1, 3, 1, 1}));
    const TermEntry term{"brand", "é", every_kind(), {{"z", every_kind()}}, {"x.ftl", 4, 2}};
    TermEntry apart = term;
    apart.id.clear();
    apart.span.file = std::nullopt;
    // The form beside a row is the ordinary form of an entry without id and file, so the ordinary
    // decoder reads it, and the caller has to put both back from the row.
    EXPECT_EQ(must(decode_term_entry(must(encode_entry_beside_row(term)))), apart);
    EXPECT_EQ(must(encode_entry_beside_row(term)), must(encode_entry(apart)));
}

TEST(EntryCodec, BesideItsRowsTextAPlainMessageKeepsAMarkInPlaceOfItsValue) {
    const MessageEntry plain{.comment = "c", .value = Pattern{{Text{"Hi there"}}}, .span = {{}, 7, 1}};
    // The value's presence byte becomes 2 and no pattern follows; the reader rebuilds the text
    // from the row it is given.
    const Bytes marked = must(encode_entry_beside_row(plain, "Hi there"));
    EXPECT_EQ(marked, (Bytes{0, 1, 1, 'c', 2, 0, 0, 1, 7, 1, 1}));
    EXPECT_EQ(must(decode_message_entry_beside_row(marked, "Hi there")), plain);
    // The mark is the row's: a reader that has no row refuses it.
    EXPECT_FALSE(decode_message_entry(marked));
    // A value that is more or other than the row's text is kept whole, and read back whole.
    const std::pair<MessageEntry, const char*> whole[] = {
        {{.value = Pattern{{Text{"Hi "}, Variable{"n"}}}}, "Hi {$n}"},
        {{.value = Pattern{{Text{"Hi {"}}}}, "Hi \\{"},
        {{.value = Pattern{}}, ""},
        {{.attributes = {{"title", Pattern{{Text{"T"}}}}}}, ""},
    };
    // An empty pattern and an absent value both sit beside an empty row text, so neither may be
    // marked, or the two could not be told apart. "Hi {" differs from its escaped row text, so it
    // is kept whole as well.
    for (const auto& [entry, row_text] : whole) {
        const Bytes bytes = must(encode_entry_beside_row(entry, row_text));
        EXPECT_EQ(bytes, must(encode_entry_beside_row(entry))) << row_text;
        EXPECT_EQ(must(decode_message_entry_beside_row(bytes, row_text)), entry) << row_text;
    }
    // Attributes stay beside a marked value.
    const MessageEntry titled{.value = Pattern{{Text{"Hi"}}}, .attributes = {{"title", Pattern{{Text{"T"}}}}}};
    const Bytes bytes = must(encode_entry_beside_row(titled, "Hi"));
    // The empty id and the absent comment take one byte each, which puts the value's mark at index
    // 2.
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(must(decode_message_entry_beside_row(bytes, "Hi")), titled);
}

TEST(EntryCodec, AcceptsLongIntegersAndRepeatedKeys) {
    // The count 1 is written in two bytes, 0x81, 0, and is still accepted. Key "a" comes twice:
    // its later value, 7, replaces the variable, so three stored options become two.
    const Bytes call{0x81, 0, 4, 0, 0, 3, 1, 'a', 0, 0, 1, 'b', 0, 0, 1, 'a', 2, 1, '7'};
    EXPECT_EQ(must(decode_message_entry(message_with(call))).value,
              (Pattern{{FunctionCall{"", {}, {{"a", NumberLiteral{"7"}}, {"b", Variable{}}}}}}));
}

TEST(EntryCodec, RejectsMalformedBytes) {
    // Each triple is a call without a name whose one argument is the next call. The decoder must
    // give up with an error before such nesting exhausts the stack.
    Bytes deep{1, 4, 0, 1};
    for (int level = 0; level < 100'000; ++level)
        deep.insert(deep.end(), {3, 0, 1});
    // Nine continuation bytes carry 63 bits, so a tenth byte of 2 overflows 64. The overlong kind
    // would read as 0, an empty text, and is refused for its length alone. Kinds 11, 7 and 3 lie
    // one past the last element, expression and markup kind.
    const std::pair<const char*, Bytes> cases[] = {
        {"count of 2^60", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x10}},
        {"integer past 64 bits", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 2}},
        {"kind past five bytes", {1, 0x80, 0x80, 0x80, 0x80, 0x80, 0, 0}},
        {"element kind", {1, 11, 0}},
        {"expression kind", {1, 7, 7, 0, 0}},
        {"markup kind", {1, 9, 0, 3, 0}},
        {"presence byte", {1, 5, 0, 2, 0}},
        {"text", {1, 0, 1, 0xFF}},
        {"nesting", deep},
    };
    for (const auto& [fault, pattern] : cases)
        EXPECT_FALSE(decode_message_entry(message_with(pattern))) << fault;
    EXPECT_FALSE(decode_message_entry(Bytes{0, 0, 0, 0, 1, 1, 0xFF, 0, 0})) << "file name";
}

TEST(EntryCodec, GivesEverySpanTheFileNameItWasStoredWith) {
    // Names are shared between entries decoded one after another, so a file that follows another must not keep its.
    for (const char* file : {"a.mf2", "a.mf2", "b.mf2", "a.mf2", "\xC3\xA9.mf2"}) {
        const MessageEntry entry{.id = "k", .span = {file, 1, 1}};
        EXPECT_EQ(must(decode_message_entry(must(encode_entry(entry)))), entry) << file;
    }
    // An entry stored without a file must not inherit the name of the one decoded before it.
    EXPECT_FALSE(must(decode_message_entry(must(encode_entry(MessageEntry{.id = "k"})))).span.file);
}

} // namespace
} // namespace tarvelin
