#include "core/emitters/xml_file.h"

#include "base/text.h"
#include "core/emitters/comments.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvelin {
namespace {

/// The size of the forbidden character that `text` starts with, or 0.
std::size_t forbidden_size(std::string_view text, Controls controls) {
    const auto lead = static_cast<unsigned char>(text.front());
    if (lead < 0x20)
        return lead == '\t' || lead == '\n' || lead == '\r' || controls == Controls::Kept ? 0 : 1;
    return lead == 0xEF && (text.starts_with("\xEF\xBF\xBE") || text.starts_with("\xEF\xBF\xBF")) ? 3 : 0;
}

/// Whether the byte is a control character or the lead byte of U+FFFE and U+FFFF, which alone can start what is left
/// out.
bool may_be_forbidden(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0xEF;
}

/// Whether some byte of the text `may_be_forbidden`, sixteen at a time where the processor allows, else eight: nearly
/// every text has none, and every text of an XML file is asked.
bool may_start_forbidden(std::string_view text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    const auto has_zero_byte = [](std::uint64_t word) { return ((word - kOnes) & ~word & (kOnes << 7)) != 0; };
    std::size_t at = 0;
#if defined(__SSE2__)
    // Bytes compare as signed: with their high bit flipped, those below 0x20 are those below 0xA0.
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i control_end = _mm_set1_epi8(static_cast<char>(0x20 ^ 0x80));
    const __m128i lead = _mm_set1_epi8(static_cast<char>(0xEF));
    for (; at + sizeof(__m128i) <= text.size(); at += sizeof(__m128i)) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        const __m128i controls = _mm_cmplt_epi8(_mm_xor_si128(block, flip), control_end);
        if (_mm_movemask_epi8(_mm_or_si128(controls, _mm_cmpeq_epi8(block, lead))) != 0)
            return true;
    }
#endif
    for (std::uint64_t word; at + sizeof word <= text.size(); at += sizeof word) {
        std::memcpy(&word, text.data() + at, sizeof word);
        // A control character has its three high bits clear.
        if (has_zero_byte(word & (kOnes * 0xE0)) || has_zero_byte(word ^ (kOnes * 0xEF)))
            return true;
    }
    return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), may_be_forbidden);
}

} // namespace

XmlWriter start_xml_file(const TargetOutput& output, std::string_view indent) {
    XmlWriter xml(indent);
    xml.declaration();
    xml.comment(" " + output.header() + " ");
    return xml;
}

std::string xml_safe(std::string_view text, const EntryContext& context) {
    return xml_safe(text, context, Controls::LeftOut);
}

std::string xml_safe(std::string_view text, const EntryContext& context, Controls controls) {
    std::string kept;
    return std::string(xml_safe_view(text, context, kept, controls));
}

std::string_view xml_safe_view(std::string_view text, const EntryContext& context, std::string& kept,
                               Controls controls) {
    if (!may_start_forbidden(text))
        return text;
    std::size_t i = 0;
    while (i < text.size() && !(may_be_forbidden(text[i]) && forbidden_size(text.substr(i), controls)))
        ++i;
    if (i == text.size())
        return text;
    kept.assign(text.substr(0, i));
    std::size_t copied = i;
    for (; i < text.size(); ++i) {
        if (!may_be_forbidden(text[i]))
            continue;
        if (const std::size_t size = forbidden_size(text.substr(i), controls)) {
            kept += text.substr(copied, i - copied);
            copied = i + size;
        }
    }
    context.warn(WarningCode::LossyFunctionCall,
                 "control characters in '{key}' cannot be represented in {label}; leaving them out");
    kept += text.substr(copied);
    return kept;
}

std::string xml_comment_text(std::string_view comment, const EntryContext& context) {
    return " " + break_double_hyphens(xml_safe(comment, context)) + " ";
}

void write_escaped_comment(XmlWriter& xml, const EntryContext& context) {
    if (const std::string_view comment = context.trimmed_comment(); !comment.empty())
        xml.comment(escape_xml_text(xml_comment_text(comment, context)));
}

bool text_needs_space_preserve(std::string_view text) {
    // In one pass, sixteen bytes at a time where the processor allows: every text of every XLIFF unit is asked, and a
    // search from one space to the next cost a twentieth of writing the file, a text having a space every few words.
    bool after_space = false;
    std::size_t at = 0;
#if defined(__SSE2__)
    for (; at + sizeof(__m128i) <= text.size(); at += sizeof(__m128i)) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        const auto mask = [&](char byte) {
            return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(byte))));
        };
        const unsigned spaces = mask(' ');
        // A space right after a space, the one before this block's first byte included.
        const unsigned doubled = spaces & ((spaces << 1) | (after_space ? 1U : 0U));
        if (doubled != 0 || (mask('\n') | mask('\r') | mask('\t')) != 0)
            return true;
        after_space = (spaces >> (sizeof(__m128i) - 1)) != 0;
    }
#endif
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\n' || c == '\r' || c == '\t' || (c == ' ' && after_space))
            return true;
        after_space = c == ' ';
    }
    return trim(text).size() != text.size();
}

XmlAttributes with_space_preserve(XmlAttributes attributes, std::string_view text) {
    if (text_needs_space_preserve(text))
        attributes.emplace_back("xml:space", "preserve");
    return attributes;
}

} // namespace tarvelin
