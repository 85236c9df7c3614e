#include "core/emitters/qt_message.h"

#include "base/text.h"
#include "core/emitters/flat.h"
#include "core/emitters/plural_forms.h"
#include "core/emitters/variables.h"
#include "core/emitters/xml_file.h"

#include <map>

namespace tarvelin {
namespace {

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
                             "function '{0}()' in '{key}' is unsupported in {label}; mapped to Qt placeholder",
                             call->name);
            }
            return is_count ? "%n" : fmt::format("%{}", argument_index(numbered_, placeholder.variable) + 1);
        };
        return xml_safe(render_flat_pattern(pattern, context, render), context);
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
        for (const SelectVariant* variant : fill_plural_slots(plural->select, slots)) {
            const auto [text, is_new] = texts.try_emplace(variant);
            if (is_new)
                text->second = format_qt_pattern(plural->with(variant), context);
            forms.push_back(text->second);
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

    PreparedMessage message{.id = source.key(),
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
