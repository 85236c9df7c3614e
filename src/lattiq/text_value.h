#pragma once

#include "lattiq/sequence_tree.h"
#include "lattiq/text_encoding.h"

#include <string>
#include <string_view>
#include <variant>

namespace lattiq {

/// Text held unit by unit, so that its positions are those of a document with the same `TextEncoding`.
class ConcreteTextValue {
public:
    ConcreteTextValue(std::string_view text, TextEncoding encoding);

    /// The number of units.
    size_t size() const;

    std::string make_string() const;

private:
    /// UTF-8 bytes, UTF-16 units, code points or grapheme clusters.
    std::variant<SequenceTree<char>, SequenceTree<char16_t>, SequenceTree<char32_t>, SequenceTree<std::string>> units_;
};

} // namespace lattiq
