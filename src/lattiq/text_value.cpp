/*
 * Cuts UTF-8 text into a tree of units and joins them back into UTF-8. The encoding given to the
 * constructor decides which tree the variant holds, and that choice is all that records it. The
 * size and the string are worked out by visiting the held tree.
 */
#include "lattiq/text_value.h"

#include "base/unicode.h"
#include "base/utf8.h"

#include <unicode/unistr.h>

namespace lattiq {
namespace {

template <class Unit, class Units>
SequenceTree<Unit> tree_of(const Units& units) {
    SequenceTree<Unit> tree;
    for (const auto& unit : units)
        tree.push_back(Unit(unit));
    return tree;
}

/// Joins units that are pieces of UTF-8.
template <class Unit>
std::string join(const SequenceTree<Unit>& units) {
    std::string text;
    units.for_each([&](const Unit& unit) { text += unit; });
    return text;
}

// A surrogate pair arrives here as two separate units. Each is appended as it stands, and once
// both lie side by side the conversion reads them as one character.
template <class Unit>
requires std::same_as<Unit, char16_t> || std::same_as<Unit, char32_t> std::string
join(const SequenceTree<Unit>& units) {
    icu::UnicodeString utf16;
    units.for_each([&](Unit unit) { utf16.append(static_cast<UChar32>(unit)); });
    std::string text;
    return utf16.toUTF8String(text);
}

} // namespace

ConcreteTextValue::ConcreteTextValue(std::string_view text, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8CodeUnit: units_ = tree_of<char>(text); break;
    case TextEncoding::UnicodeCodePoint: units_ = tree_of<char32_t>(tarvelin::CodePoints(text)); break;
    case TextEncoding::GraphemeCluster: units_ = tree_of<std::string>(tarvelin::split_graphemes(text)); break;
    case TextEncoding::Utf16CodeUnit:
        const icu::UnicodeString utf16 = icu::UnicodeString::fromUTF8(text);
        // The view borrows the buffer of utf16, which lives until the tree is filled.
        units_ = tree_of<char16_t>(std::u16string_view(utf16.getBuffer(), static_cast<size_t>(utf16.length())));
        break;
    }
}

size_t ConcreteTextValue::size() const {
    return std::visit([](const auto& units) { return units.size(); }, units_);
}

std::string ConcreteTextValue::make_string() const {
    return std::visit([](const auto& units) { return join(units); }, units_);
}

} // namespace lattiq
