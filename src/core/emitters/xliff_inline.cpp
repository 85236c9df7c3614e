/*
 * Turns a message pattern into the parts of an XLIFF unit: plain texts, the codes between them,
 * and the data each code stands for, all kept as ranges of one shared string. A unit is begun from
 * a source pattern or copied from a unit already begun, and a target may then be added, which
 * appends to the same string. After each collecting, the codes of both segments are numbered
 * together, so a target's codes are matched to the source's. Ranges and numbers hold only until
 * the unit is begun again.
 */
#include "core/emitters/xliff_inline.h"

#include "base/overloaded.h"
#include "core/emitters/flat.h"
#include "core/emitters/variables.h"
#include "core/emitters/xml_file.h"

#include <algorithm>
#include <utility>

namespace tarvelin {
namespace {

// Declared ahead because the two functions call each other: an argument or option value may itself
// be a call.
void append_inline_expr(std::string& out, const InlineExpr& expr);

/// `NAME(argument, option: value)`, appended: a unit's call is written for every locale, and its pieces made as strings
/// of their own and joined were most of collecting a plural's variant.
void append_call(std::string& out, const FunctionCall& call) {
    out.append(call.name) += '(';
    bool first = true;
    // One flag serves arguments and options alike, so a call with options but no arguments gets no
    // leading comma: `F(a: 1)`, but `F($n, a: 1)`.
    const auto separate = [&] {
        if (!std::exchange(first, false))
            out += ", ";
    };
    for (const InlineExpr& argument : call.args) {
        separate();
        append_inline_expr(out, argument);
    }
    for (const auto& [name, value] : call.options) {
        separate();
        out.append(name).append(": ");
        append_inline_expr(out, value);
    }
    out += ')';
}

void append_inline_expr(std::string& out, const InlineExpr& expr) {
    // Shared by messages and terms, which differ only in the leading hyphen: `id.attribute` and
    // `-id.attribute`, or the id alone without an attribute.
    const auto reference = [&](const auto& ref) {
        out += ref.id;
        if (ref.attribute)
            out.append(".").append(*ref.attribute);
    };
    std::visit(Overloaded{
                   [&](const Variable& variable) { out.append("$").append(variable.name); },
                   [&](const StringLiteral& literal) { out.append("\"").append(literal.text) += '"'; },
                   [&](const NumberLiteral& literal) { out += literal.text; },
                   [&](const FunctionCall& call) { append_call(out, call); },
                   [&](const MessageRef& message) { reference(message); },
                   [&](const TermRef& term) {
                       out += '-';
                       reference(term);
                   },
               },
               expr);
}

/// Whether two codes are uses of one placeholder.
bool same_placeholder(const InlineCode& a, const InlineCode& b) {
    // The first test makes the second safe: once both are null or both are not, a non-null
    // `a.call` means that `b.call` can be dereferenced too. Arguments and options are not
    // compared, so calls that differ only in an option are one placeholder.
    return (a.call == nullptr) == (b.call == nullptr) && (!a.call || a.call->name == b.call->name) &&
           a.variable == b.variable;
}

/// An order of the placeholders: by function, then variable.
bool placeholder_before(const InlineCode& a, const InlineCode& b) {
    // Bare variables come before calls. The order must compare the same fields as
    // `same_placeholder`, since the numbering relies on equal placeholders lying side by side
    // after sorting.
    if ((a.call == nullptr) != (b.call == nullptr))
        return a.call == nullptr;
    if (a.call && a.call->name != b.call->name)
        return a.call->name < b.call->name;
    return a.variable < b.variable;
}

} // namespace

void InlineUnit::start(PatternView source, const EntryContext& context) {
    texts_.clear();
    has_target_ = false;
    collect(segments_[0], source, context);
    number_codes();
}

// The ranges are offsets, so they fit the copied string as they are. The codes' `call` pointers
// and `variable` views are copied too and still refer to what the other unit collected from. No
// warning is reported again.
void InlineUnit::start_as(const InlineUnit& started) {
    texts_.assign(started.texts_);
    has_target_ = false;
    segments_[0].texts.assign(started.segments_[0].texts.begin(), started.segments_[0].texts.end());
    segments_[0].codes.assign(started.segments_[0].codes.begin(), started.segments_[0].codes.end());
    segments_[0].preserves_space = started.segments_[0].preserves_space;
    data_entries_.assign(started.data_entries_.begin(), started.data_entries_.end());
}

// Needs a source collected first, as its text is appended behind the source's. Everything is then
// renumbered; the source's codes come first and so keep their numbers.
void InlineUnit::add_target(PatternView target, const EntryContext& context) {
    has_target_ = true;
    collect(segments_[1], target, context);
    number_codes();
}

void InlineUnit::collect(InlineSegment& segment, PatternView pattern, const EntryContext& context) {
    // Begins with one empty text at the current end of the string, so a pattern without any text
    // still yields one.
    segment.texts.assign(1, {texts_.size(), 0});
    segment.codes.clear();
    // Most messages are one text, which is its own outline: taken without the walk and its visitors, a tenth of
    // printing a unit.
    if (const PatternElement* sole = pattern.sole_element()) {
        if (const std::string* literal = literal_text(*sole)) {
            const std::string_view text = xml_safe_view(*literal, context, kept_);
            texts_ += text;
            segment.texts.back().size = text.size();
            segment.preserves_space = text_needs_space_preserve(text);
            return;
        }
    }
    // The outline holds the segment's text with a letter for each code. Without the letter, `a
    // {$x} b` would seem to have two adjacent spaces, and `a {$x}` to end in one.
    outline_.clear();
    const auto add_text = [&](std::string_view text) {
        texts_ += text;
        outline_ += text;
        segment.texts.back().size += text.size();
    };
    walk_flat_pattern(
        pattern, context, [&](std::string_view text) { add_text(xml_safe_view(text, context, kept_)); },
        [&](const Placeholder& placeholder) {
            InlineCode& code = segment.codes.emplace_back();
            code.call = placeholder.call;
            code.variable = placeholder.variable.value_or(kUnnamedVariable);
            code.data.begin = texts_.size();
            if (!code.call) {
                texts_.append("{$").append(code.variable).append("}");
            } else {
                context.warn(WarningCode::LossyFunctionCall,
                             "function '{0}' in '{key}' is emitted as an opaque XLIFF <ph> placeholder",
                             context.written_function(*code.call));
                // Built in a buffer apart from `kept_`, which the filtering below may write to
                // while it reads the call.
                call_.assign("{");
                append_call(call_, *code.call);
                call_ += '}';
                texts_ += xml_safe_view(call_, context, kept_);
            }
            code.data.size = texts_.size() - code.data.begin;
            // Each code is followed by a new text, empty if another code or the end comes next,
            // which keeps one more text than codes.
            segment.texts.push_back({texts_.size(), 0});
            outline_ += 'X';
        });
    segment.preserves_space = text_needs_space_preserve(outline_);
}

// Expects `data_entries_` to be empty, as `number_codes` leaves it.
void InlineUnit::number_single_codes() {
    // As the general numbering below would, without its sorting: most units have at most one code a segment.
    std::vector<InlineCode>& source = segments_[0].codes;
    if (!source.empty()) {
        source[0].id = 1;
        source[0].data_id = 1;
        data_entries_.push_back(source[0].data);
    }
    if (!has_target_ || segments_[1].codes.empty())
        return;
    InlineCode& code = segments_[1].codes[0];
    const bool same = !source.empty() && same_placeholder(source[0], code);
    // A target code without a counterpart gets 2 after a source code, or 1 if the source has none.
    code.id = same ? 1 : source.size() + 1;
    // The data is compared apart from the placeholder: one function on one variable with different
    // options gives both codes id 1, but data ids 1 and 2.
    if (!source.empty() && text(source[0].data) == text(code.data)) {
        code.data_id = 1;
    } else {
        data_entries_.push_back(code.data);
        code.data_id = data_entries_.size();
    }
}

void InlineUnit::number_codes() {
    std::vector<InlineCode>& source = segments_[0].codes;
    std::vector<InlineCode>* target = has_target_ ? &segments_[1].codes : nullptr;
    const std::size_t count = source.size() + (target ? target->size() : 0);
    // Source first, then target.
    const auto code = [&](std::size_t i) -> InlineCode& {
        return i < source.size() ? source[i] : (*target)[i - source.size()];
    };
    data_entries_.clear();
    if (count == 0)
        return;
    if (source.size() <= 1 && (!target || target->size() <= 1)) {
        number_single_codes();
        return;
    }

    // The source's codes are numbered in turn. The n-th use of a placeholder in the target takes the id of its n-th
    // use in the source, or, where the source has fewer, the next id unused, in the target's order.
    order_.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        order_[i] = i;
    // Ties are broken by index, which puts a placeholder's source uses before its target uses and
    // each in order of appearance. For source `{$a} {$b}` and target `{$b} {$a} {$a}`, the order
    // is 0, 3, 4, 1, 2.
    std::ranges::sort(order_, [&](std::size_t a, std::size_t b) {
        return placeholder_before(code(a), code(b)) || (same_placeholder(code(a), code(b)) && a < b);
    });
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i].id = i + 1;
    for (std::size_t group = 0; group < count;) {
        std::size_t end = group + 1;
        while (end < count && same_placeholder(code(order_[group]), code(order_[end])))
            ++end;
        const std::size_t in_source = static_cast<std::size_t>(std::ranges::count_if(
            order_.begin() + group, order_.begin() + end, [&](std::size_t i) { return i < source.size(); }));
        // Pairs the group's target uses with its source uses; 0 marks those left over. In the
        // example, code 3 takes id 1, code 2 takes id 2, and code 4 is marked.
        for (std::size_t use = 0; group + in_source + use < end; ++use)
            code(order_[group + in_source + use]).id = use < in_source ? code(order_[group + use]).id : 0;
        group = end;
    }
    // Leftovers are numbered in a pass of their own because the groups are not in the target's
    // order. Code 4 gets id 3.
    std::size_t last_id = source.size();
    for (std::size_t i = source.size(); i < count; ++i) {
        if (code(i).id == 0)
            code(i).id = ++last_id;
    }

    // Each distinct data once, in the order of its first use.
    std::ranges::sort(order_, [&](std::size_t a, std::size_t b) {
        const std::string_view first = text(code(a).data);
        const std::string_view second = text(code(b).data);
        return first < second || (first == second && a < b);
    });
    // Each code's data_id names, until the pass below, the first code of its data.
    for (std::size_t group = 0; group < count;) {
        std::size_t end = group + 1;
        while (end < count && text(code(order_[end]).data) == text(code(order_[group]).data))
            ++end;
        for (std::size_t i = group; i < end; ++i)
            code(order_[i]).data_id = order_[group];
        group = end;
    }
    for (std::size_t i = 0; i < count; ++i) {
        InlineCode& current = code(i);
        // A code that names itself is the first of its data and opens an entry. Others name a
        // lower index, whose final number is already set, so this pass must run upwards. The
        // example ends with data ids 1, 2, 2, 1, 1 and two entries.
        if (current.data_id == i) {
            data_entries_.push_back(current.data);
            current.data_id = data_entries_.size();
        } else {
            current.data_id = code(current.data_id).data_id;
        }
    }
}

} // namespace tarvelin
