#include "base/text.h"
#include "core/emitters/icu_v1_printer.h"
#include "core/emitters/json_file.h"
#include "core/emitters/names.h"
#include "core/emitters/writers.h"

namespace tarvelin {
namespace {

/// A Dart identifier: gen-l10n makes a getter of each message.
std::string to_arb_name(std::string_view key) {
    std::string name = sanitize_identifier_key(key);
    return name.empty() || is_ascii_digit(name.front()) ? "_" + name : name;
}

constexpr NamingRules kArbNames{"Flutter ARB message name", to_arb_name};

/// The inferred Dart type of a placeholder, in rising precedence.
enum class ArbType { String, Int, Num, DateTime };

struct ArbPlaceholder {
    std::string name;
    ArbType type;
};

void record_placeholder(std::vector<ArbPlaceholder>& placeholders, const std::string& name, ArbType type) {
    const auto found = std::ranges::find(placeholders, name, &ArbPlaceholder::name);
    if (found == placeholders.end())
        placeholders.push_back({name, type});
    else
        found->type = std::max(found->type, type);
}

std::string format_arb_function(const FunctionCall& call, const std::string& subject, const EntryContext& entry,
                                std::vector<ArbPlaceholder>& placeholders) {
    ArbType type = ArbType::String;
    if (call.name == "NUMBER") {
        type = ArbType::Num;
        if (!call.options.empty()) {
            entry.warn(WarningCode::LossyFunctionCall,
                       "{syntax} {0} options in '{key}' are simplified to Dart 'num' (decimalPattern) in {label}",
                       entry.written_function(call));
        }
    } else if (call.name == "DATETIME") {
        type = ArbType::DateTime;
        if (!call.options.empty()) {
            entry.warn(WarningCode::LossyFunctionCall,
                       "{syntax} {0} options in '{key}' are simplified to Dart 'DateTime' (yMd) in {label}",
                       entry.written_function(call));
        }
    } else {
        entry.warn(WarningCode::LossyFunctionCall,
                   "custom {syntax} function '{0}' in '{key}' is unsupported in {label}; emitted as '{{{1}}}'",
                   entry.written_function(call), subject);
    }
    record_placeholder(placeholders, subject, type);
    return "{" + subject + "}";
}

JsonObject placeholder_metadata(ArbType type) {
    switch (type) {
    case ArbType::String: return {{"type", "String"}};
    case ArbType::Int: return {{"type", "int"}};
    case ArbType::Num: return {{"type", "num"}, {"format", "decimalPattern"}};
    case ArbType::DateTime: break;
    }
    return {{"type", "DateTime"}, {"format", "yMd"}};
}

/// The members of an object that `to_pretty_json` printed, without the braces around them; its members are printed
/// at the top level's depth, so that this is their text in any top-level object.
std::string without_braces(std::string object) {
    object.erase(object.size() - 2);
    object.erase(0, 1);
    return object;
}

/// The message's member and, when there is something to say about it, its "@" member, as the bundle's pretty text holds
/// them: each after a line feed, the two apart by a comma.
std::string print_message(const std::string& name, const EntryContext& entry) {
    std::vector<ArbPlaceholder> placeholders;
    const IcuDialect dialect{
        .branch_gap = "",
        .function = [&](const FunctionCall& call,
                        const std::string& subject) { return format_arb_function(call, subject, entry, placeholders); },
        .on_argument =
            [&](const std::string& argument, bool counts) {
                record_placeholder(placeholders, argument, counts ? ArbType::Int : ArbType::String);
            },
    };
    JsonObject members{{name, format_icu_v1_pattern(entry, dialect)}};

    JsonObject metadata;
    if (const auto comment = entry.comment())
        metadata["description"] = *comment;
    if (!placeholders.empty()) {
        JsonObject types;
        for (const auto& [placeholder, type] : placeholders)
            types[placeholder] = placeholder_metadata(type);
        metadata["placeholders"] = std::move(types);
    }
    if (!metadata.empty())
        members["@" + name] = std::move(metadata);
    return without_braces(to_pretty_json(Json(std::move(members))));
}

} // namespace

TargetCompileResult emit_flutter_arb(const ProjectCatalog& catalog, const TargetConfig& target,
                                     const LocaleSelection& only) {
    TargetOutput output(catalog, target, only, "_");
    const std::shared_ptr<const NameTable> kept_names = NameTable::kept_or_made(output, kArbNames, only.before);
    const NameTable& names = *kept_names;
    TargetCompileResult result = output.write_locales([&](LocaleOutput& locale) {
        // Every entry has a name of its own, so that the bundle's members are its entries' in order, each printed
        // apart with the comma before it.
        const PrintedItems<std::string>& messages = locale.print_entries(
            [&](const EntryContext& entry) { return "," + print_message(names.name_and_warn(entry), entry); });
        std::string head =
            "{" + without_braces(to_pretty_json(
                      Json(JsonObject{{"@@x-generated", output.header()}, {"@@locale", locale.underscored_tag()}})));
        locale.add_file(
            locale_file_name(target, locale, catalog.source_locale, "app_" + locale.underscored_tag() + ".arb"),
            std::move(head), messages, "\n}\n");
    });
    result.names = kept_names;
    return result;
}

} // namespace tarvelin
