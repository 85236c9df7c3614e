/*
 * Writes one Chrome `messages.json` per locale. A single name table, made before any locale is
 * written, gives the entries of every locale their message names. Each entry then passes through a
 * short-lived `ChromeMessage`: its constructor numbers the arguments, then walks the pattern to
 * gather the text and the placeholders used, and `record` turns these into JSON.
 */
#include "base/text.h"
#include "core/emitters/flat.h"
#include "core/emitters/json_file.h"
#include "core/emitters/names.h"
#include "core/emitters/variables.h"
#include "core/emitters/writers.h"

namespace tarvelin {
namespace {

/// The header's record. Chrome refuses a whole catalog over a message name outside `[A-Za-z0-9_@]`, such as
/// "$comment", so this name is reserved instead.
constexpr std::string_view kHeaderName = "_comment";

// Chrome looks message names up ignoring case.
constexpr NamingRules kChromeNames{"Chrome message name",
                                   [](std::string_view key) { return sanitize_identifier_key(key, "@"); },
                                   [](std::string_view name) { return equals_ignoring_ascii_case(name, kHeaderName); },
                                   UsedIdentifiers::Case::Ignored};

/// A message's text with `$NAME$` placeholders, and its placeholders by name.
class ChromeMessage {
public:
    explicit ChromeMessage(const EntryContext& entry) : entry_(entry) {
        // A caller passes the substitutions alike in every language: in the order of the source's variables.
        for (const std::string_view variable : ordered_arguments(entry.entry())) {
            // Variables whose names come out equal share one position: if three variables give
            // `a`, `a` and `b`, then `b` is `$2`.
            std::string name = placeholder_name(variable, entry.muted());
            if (std::ranges::find(arguments_, name) == arguments_.end())
                arguments_.push_back(std::move(name));
        }
        // The arguments above come from the whole entry rather than from this pattern, so a
        // variable that drops out here still holds its number and the others do not shift.
        const PatternView pattern = reduce_first_select(entry, kSelectorUnsupported);
        walk_flat_pattern(
            pattern, entry.muted(), [&](std::string_view text) { text_ += escape_(text); },
            [&](const Placeholder& placeholder) { add(placeholder); });
    }

    JsonObject record() const {
        JsonObject record{{"message", text_}};
        if (const std::string_view comment = entry_.trimmed_comment(); !comment.empty())
            record["description"] = comment;
        if (!used_.empty()) {
            JsonObject placeholders;
            for (const std::string& name : used_)
                placeholders[name] = JsonObject{{"content", fmt::format("${}", position(name))}};
            record["placeholders"] = std::move(placeholders);
        }
        return record;
    }

private:
    static std::string placeholder_name(std::string_view variable, const EntryContext& entry) {
        return ascii_lower(sanitize_variable_name(variable, entry));
    }

    void add(const Placeholder& placeholder) {
        // A call on a literal is plain text by now, so it is escaped like the rest and gets no
        // placeholder.
        if (const std::string* literal = placeholder.call ? literal_operand(*placeholder.call) : nullptr) {
            text_ += escape_(*literal);
            return;
        }
        if (!placeholder.variable)
            return;
        std::string name = placeholder_name(*placeholder.variable, entry_);
        // Added after escaping, so these dollar signs stay bare as delimiters. Chrome matches
        // placeholder names ignoring case: `$USER$` in the text finds the member `user`.
        text_ += "$" + ascii_upper(name) + "$";
        if (std::ranges::find(used_, name) == used_.end())
            used_.push_back(std::move(name));
    }

    // Counted from 1, as Chrome's `$1` is the first substitution.
    std::size_t position(const std::string& name) const {
        const auto found = std::ranges::find(arguments_, name);
        return static_cast<std::size_t>(found - arguments_.begin()) + 1;
    }

    // Held by reference, so the entry must outlive this object. It must also stay declared before
    // `escape_`, whose initializer reads it.
    const EntryContext& entry_;
    const LiteralEscaper escape_ = literal_escaper(entry_);
    std::vector<std::string> arguments_;
    std::vector<std::string> used_;
    std::string text_;
};

} // namespace

TargetCompileResult emit_chrome_json(const ProjectCatalog& catalog, const TargetConfig& target) {
    TargetOutput output(catalog, target, "_");
    const NameTable names(output, kChromeNames);
    return output.write_locales([&](LocaleOutput& locale) {
        // No entry can overwrite this record, because `kChromeNames` reserves its name in any
        // case.
        JsonObject root{{kHeaderName, JsonObject{{"message", ""}, {"description", output.header()}}}};
        for (const EntryContext& entry : locale.entries())
            root[names.name_and_warn(entry)] = ChromeMessage(entry).record();
        locale.add_file("_locales/" + locale.underscored_tag() + "/messages.json", json_file_text(std::move(root)));
    });
}

} // namespace tarvelin
