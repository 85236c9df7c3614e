#include "core/emitters/qt_message.h"

#include "base/text.h"
#include "core/emitters/flat.h"
#include "core/emitters/plural_forms.h"
#include "core/emitters/variables.h"
#include "core/emitters/xml_file.h"

#include <algorithm>
#include <map>

namespace tarvelin {
namespace {

/// Follows a one-digit argument in the rendered text until it is known what comes next. No UTF-8 text holds the byte.
constexpr std::string_view kAfterDigit = "\xFF";

/// `arg()` of one argument reads two digits after "%", so "%1" before the text "100" would be its argument 11: such an
/// argument is written "%01", which it reads as 1. `arg()` of several arguments reads every digit, which no spelling
/// helps, so that is warned of.
std::string keep_arguments_apart(std::string_view rendered, const EntryContext& context) {
    std::string text;
    text.reserve(rendered.size());
    bool digits_follow = false;
    for (std::size_t at = 0; at < rendered.size(); ++at) {
        if (rendered.substr(at, kAfterDigit.size()) != kAfterDigit) {
            text += rendered[at];
            continue;
        }
        const std::size_t next = at + kAfterDigit.size();
        if (next < rendered.size() && is_ascii_digit(static_cast<unsigned char>(rendered[next]))) {
            text.insert(text.size() - 1, "0");
            digits_follow = true;
        }
        at = next - 1;
    }
    if (digits_follow) {
        context.warn(WarningCode::LiteralSyntax,
                     "a digit after an argument in '{key}' is written after '%01' to '%09' for {label}: QString::arg() "
                     "of one argument reads them apart, arg() of several reads the digit as part of the number");
    }
    return text;
}

/// Renders both sides of one message with the same numbering.
class QtRenderer {
public:
    explicit QtRenderer(const FlattenedEntry& entry)
        : count_(count_variable(entry)), numbered_(ordered_arguments(entry)) {
        if (count_)
            std::erase(numbered_, *count_);
    }

    std::string format_qt_pattern(PatternView pattern, const EntryContext& context) const {
        const auto render = [&](const Placeholder& placeholder) {
            const bool is_count = count_ && placeholder.variable == count_;
            const FunctionCall* call = placeholder.call;
            if (call && !(is_count && call->options.empty() && equals_ignoring_ascii_case(call->name, "number"))) {
                context.warn(WarningCode::LossyFunctionCall,
                             "function '{0}' in '{key}' is unsupported in {label}; mapped to Qt placeholder",
                             context.written_function(*call));
            }
            if (is_count)
                return std::string("%n");
            const std::size_t position = argument_index(numbered_, placeholder.variable) + 1;
            return position < 10 ? fmt::format("%{}{}", position, kAfterDigit) : fmt::format("%{}", position);
        };
        return xml_safe(keep_arguments_apart(render_flat_pattern(pattern, context, render), context), context,
                        Controls::Kept);
    }

    std::string render_singular_entry(const EntryContext& context) const {
        return format_qt_pattern(
            reduce_first_select(context,
                                "non-plural selector in '{key}' is unsupported in {label}; using default variant"),
            context);
    }

    /// A numerus message has one source text, which reads best in the "other" form.
    std::string render_numerus_source(const EntryContext& context) const {
        const auto split = split_at_first_select(context.pattern());
        if (!split)
            return format_qt_pattern(context.pattern(), context);
        return format_qt_pattern(split->with(category_variant(split->select, "other")), context);
    }

    std::vector<std::string> render_numerus_forms(const EntryContext& context, PluralSlots slots) const {
        const auto plural = split_at_plural(context.pattern());
        if (!plural)
            return std::vector(slots.size(), format_qt_pattern(context.pattern(), context));

        // Qt's slots follow its own rules, which name categories that CLDR's may lack, so they are filled by category
        // alone; the exact numbers are reported.
        category_branches(
            plural->select, context,
            "exact numeric variant '[{0}]' in '{key}' cannot be represented in Qt Linguist <numerusform> slots");
        // By variant, not by slot, so that a text filling several slots is reported once.
        std::map<const SelectVariant*, std::string> texts;
        std::vector<std::string> forms;
        const std::vector<const SelectVariant*> variants = fill_plural_slots(plural->select, slots);
        warn_dropped_variants(plural->select, variants, context);
        for (const SelectVariant* variant : variants) {
            const auto [text, is_new] = texts.try_emplace(variant);
            if (is_new)
                text->second = format_qt_pattern(plural->with(variant), context);
            forms.push_back(text->second);
        }
        if (std::ranges::any_of(forms, &std::string::empty)) {
            context.warn(WarningCode::LiteralSyntax,
                         "an empty plural form in '{key}' makes Qt take the whole message in {label} for "
                         "untranslated: every count shows the source text");
        }
        return forms;
    }

private:
    std::optional<std::string_view> count_;
    std::vector<std::string_view> numbered_;
};

} // namespace

PreparedMessage prepare_message(const FlattenedEntry& source, const FlattenedEntry* translation,
                                const LocaleOutput::Run& run) {
    const EntryContext original = run.context_for(source).muted();
    const EntryContext shown = translation ? run.context_for(*translation) : original;
    const QtRenderer renderer(shown.entry());

    PreparedMessage message{.id = original.file_key(),
                            .is_numerus = split_at_plural(source.pattern()) || split_at_plural(shown.pattern()),
                            .is_finished = translation != nullptr};
    const EntryContext& commented = shown.comment() ? shown : original;
    if (const auto comment = commented.comment())
        message.extracomment = xml_safe(*comment, commented);

    if (message.is_numerus) {
        const PluralSlots slots = plural_forms(shown.locale()).qt_slots;
        message.source = renderer.render_numerus_source(original);
        message.translation =
            translation ? renderer.render_numerus_forms(shown, slots) : std::vector<std::string>(slots.size());
    } else {
        message.source = renderer.render_singular_entry(original);
        message.translation.push_back(translation ? renderer.render_singular_entry(shown) : "");
    }
    return message;
}

} // namespace tarvelin
