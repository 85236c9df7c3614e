#include "core/importers/reader.h"

#include "base/text.h"
#include "base/utf8.h"
#include "core/emitters/plural_forms.h"
#include "core/emitters/target_output.h"
#include "core/importers/locale_inference.h"
#include "core/importers/placeholders.h"
#include "core/status/fingerprint.h"
#include "core/status/plural_category.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

namespace tarvelin {
namespace {

std::string origin_key(const LanguageId& locale, std::string_view key) {
    std::string joined = locale.tag();
    joined += '\x1f';
    joined += key;
    return joined;
}

std::uint64_t hash_of(const std::optional<Pattern>& value) {
    return value ? hash_pattern(*value) : 0;
}

std::optional<char32_t> read_hex4(std::string_view text) {
    if (text.size() < 4)
        return std::nullopt;
    char32_t code = 0;
    for (const char c : text.substr(0, 4)) {
        if (!is_ascii_hex_digit(static_cast<unsigned char>(c)))
            return std::nullopt;
        const char lower = ascii_lower(c);
        code = code * 16 +
               static_cast<char32_t>(is_ascii_digit(static_cast<unsigned char>(c)) ? c - '0' : lower - 'a' + 10);
    }
    return code;
}

constexpr bool is_high_surrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool is_low_surrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

bool StemLocales::absorb(StemLocales&& other) {
    if (std::ranges::any_of(other.resources_, [&](const auto& entry) { return resources_.contains(entry.first); }))
        return false;
    for (auto it = other.resources_.begin(); it != other.resources_.end(); ++it)
        resources_.emplace(it->first, std::move(it.value()));
    for (auto& [slot, origin] : other.origins_)
        origins_.emplace(slot, std::move(origin));
    for (auto& [key, context] : other.contexts_)
        contexts_.emplace(key, std::move(context));
    for (auto& [format, keys] : other.file_keys_)
        for (auto& [key, file_key] : keys)
            file_keys_[format].emplace(key, std::move(file_key));
    for (auto& [format, messages] : other.file_variables_)
        for (auto& [key, variables] : messages)
            file_variables_[format][key].merge(variables);
    for (const auto& [key, number] : other.numbers_)
        numbers_.emplace(key, number);
    for (auto& [key, conversions] : other.conversions_)
        conversions_.emplace(key, std::move(conversions));
    differing_copies_ += other.differing_copies_;
    other = {};
    return true;
}

ReaderContext::ReaderContext(Path path, std::string_view text, std::optional<std::string> locale, TargetFormat format,
                             SourceFormat source_format, StemLocales& stem,
                             std::vector<CompilerDiagnostic>& diagnostics)
    : path_(std::move(path)),
      shown_path_(display_path(path_)),
      span_file_(shown_path_),
      text_(text),
      locale_(std::move(locale)),
      format_(format),
      source_format_(source_format),
      stem_(stem),
      diagnostics_(diagnostics) {}

LocaleResource* ReaderContext::get_or_create_locale(std::string_view locale) {
    const auto id = canonical_locale(locale);
    if (!id)
        return nullptr;
    auto found = stem_.resources_.find(*id);
    if (found == stem_.resources_.end())
        found = stem_.resources_.emplace(*id, LocaleResource(*id, source_format_)).first;
    return &found.value();
}

LocaleResource* ReaderContext::loader_locale() {
    LocaleResource* resource = locale_ ? get_or_create_locale(*locale_) : nullptr;
    if (resource && fallback_locale_ && !reads_guessed(*resource))
        guessed_locales_.push_back(resource->locale);
    return resource;
}

LocaleResource* ReaderContext::borrowed_source_locale(std::string_view locale) {
    const auto id = canonical_locale(locale);
    if (!id || std::ranges::find(filed_locales_, *id) != filed_locales_.end())
        return nullptr;
    LocaleResource* resource = get_or_create_locale(locale);
    // Never replacing a text of its own locale, as though that locale were guessed.
    if (resource && !reads_guessed(*resource))
        guessed_locales_.push_back(resource->locale);
    return resource;
}

bool ReaderContext::reads_guessed(const LocaleResource& resource) const {
    return std::ranges::find(guessed_locales_, resource.locale) != guessed_locales_.end();
}

StemLocales::Origin ReaderContext::origin(const LocaleResource& resource) const {
    StemLocales::Origin origin{.where = shown_path_, .guessed = reads_guessed(resource), .copy = source_copy_};
    if (!part_.empty())
        origin.where += fmt::format(" ({})", part_);
    return origin;
}

void ReaderContext::record_new(const LocaleResource& resource, std::string_view key) {
    // Most texts come from the file of their span in a named locale, which their span tells.
    if (!part_.empty() || reads_guessed(resource) || source_copy_)
        stem_.origins_[origin_key(resource.locale, key)] = origin(resource);
}

void ReaderContext::insert_imported_message(LocaleResource& resource, std::string key, Pattern value,
                                            std::optional<std::string> comment, std::optional<std::size_t> line) {
    comment = clean_comment(comment);
    auto found = resource.messages.find(key);
    if (found == resource.messages.end()) {
        SpanInfo span{.file = span_file_, .line = line, .column = line ? std::optional<std::size_t>(1) : std::nullopt};
        record_new(resource, key);
        resource.messages.emplace(
            key,
            MessageEntry{.id = key, .comment = std::move(comment), .value = std::move(value), .span = std::move(span)});
        return;
    }
    MessageEntry& entry = found.value();
    if (!replaces(resource, entry, hash_of(entry.value) != hash_pattern(value), line))
        return;
    entry.value = std::move(value);
    if (!entry.comment)
        entry.comment = std::move(comment);
}

void ReaderContext::store_message(LocaleResource& resource, MessageEntry message) {
    auto found = resource.messages.find(message.id);
    if (found == resource.messages.end()) {
        record_new(resource, message.id);
        const std::string id = message.id;
        resource.messages.emplace(id, std::move(message));
        return;
    }
    const MessageEntry& entry = found.value();
    const bool differs = entry.value != message.value || entry.attributes != message.attributes;
    if (replaces(resource, entry, differs, message.span.line))
        found.value() = std::move(message);
}

bool ReaderContext::replaces(const LocaleResource& resource, const MessageEntry& entry, bool differs,
                             std::optional<std::size_t> line) {
    const std::string slot = origin_key(resource.locale, entry.id);
    const auto* recorded = find_value(stem_.origins_, slot);
    const StemLocales::Origin previous = recorded ? *recorded : StemLocales::Origin{entry.span.file.value_or("")};
    StemLocales::Origin current = origin(resource);
    const auto report = [&](std::string_view dropped, std::string_view kept) {
        if (differs)
            warn(WarningCode::BundleValidation,
                 fmt::format("duplicate key '{}' in '{}' differed from '{}' ({}) and was dropped", entry.id, dropped,
                             kept, resource.locale.tag()),
                 entry.id, line);
    };
    // One ordered rule, whatever the locale: a file's own plurals, and a key that a file repeats, take the place of
    // what the file said before; of two files, one in a guessed locale never replaces one in a named locale, and
    // otherwise the later one does, each loss reported.
    if (!quiet_replace_ && previous.where != current.where) {
        if (previous.copy || current.copy) {
            // A copy often holds an older source text; neither side of the difference is a translation.
            stem_.differing_copies_ += differs ? 1 : 0;
            if (current.copy && !previous.copy)
                return false;
        } else if (current.guessed && !previous.guessed) {
            report(current.where, previous.where);
            return false;
        } else {
            report(previous.where, current.where);
        }
    }
    if (current.guessed || current.copy || current.where != entry.span.file.value_or(""))
        stem_.origins_[slot] = std::move(current);
    else if (recorded)
        stem_.origins_.erase(slot);
    return true;
}

Pattern ReaderContext::parse_icu_v1(std::string_view key, std::string_view text, IcuReading how, bool* kept) {
    std::vector<std::string> losses;
    std::optional<std::string> refusal;
    std::optional<std::string> kept_for;
    Pattern pattern = parse_icu_v1_pattern(text, {.markup = how.markup,
                                                  .losses = &losses,
                                                  .refusal = &refusal,
                                                  .keep_every_choice = how.keep_every_choice,
                                                  .kept = &kept_for});
    if (refusal) {
        // What ICU cannot format is kept as it is written, for a person to mend, never as a guess at its structure.
        warn(
            WarningCode::SyntaxError,
            fmt::format("message '{}' is no valid ICU MessageFormat ({}); its text was kept as written", key, *refusal),
            key);
        return Pattern{{Text{std::string(text)}}};
    }
    if (kept_for) {
        warn(WarningCode::UnsupportedSelector,
             fmt::format("message '{}' is kept in the sources as the text it is, since {}: Java properties builds "
                         "write it back as it is, for MessageFormat to choose by, and other builds show it as text",
                         key, *kept_for),
             key);
        if (kept)
            *kept = true;
        return pattern;
    }
    for (std::string& loss : losses)
        warn(WarningCode::UnsupportedSelector, std::move(loss), key);
    return pattern;
}

Pattern ReaderContext::parse_dotnet(std::string_view key, std::string_view text) {
    std::vector<std::string> losses;
    Pattern pattern = parse_dotnet_pattern(text, &losses);
    for (std::string& loss : losses)
        warn(WarningCode::LossyFunctionCall, std::move(loss), key);
    return pattern;
}

void ReaderContext::warn_skipped(std::string_view key, std::string_view why, std::optional<std::size_t> line) {
    const std::string entry = !key.empty() ? fmt::format("entry '{}'", key)
                              : line       ? fmt::format("the entry on line {}", *line)
                                           : std::string("an entry");
    warn(WarningCode::SyntaxError, fmt::format("{} {} and was skipped", entry, why), key, line);
}

void ReaderContext::set_conversions(std::string_view key, const std::vector<std::string>& conversions) {
    const auto narrower = [](const std::string& conversion) {
        return !conversion.empty() && contains("diu", conversion.back()) && !conversion.starts_with("ll") &&
               !conversion.starts_with('q');
    };
    if (std::ranges::none_of(conversions, narrower))
        return;
    std::vector<std::string> written;
    for (const std::string& conversion : conversions)
        written.push_back(conversion.empty() ? std::string(kNoConversion) : conversion);
    stem_.conversions_.try_emplace(std::string(key), join(written, " "));
}

Pattern ReaderContext::parse_apple_printf(std::string_view key, std::string_view text) {
    std::vector<std::string> conversions;
    Pattern value = parse_printf_with_conversions(text, conversions);
    set_conversions(key, conversions);
    return value;
}

void ReaderContext::warn(WarningCode code, std::string message, std::string_view key, std::optional<std::size_t> line) {
    auto diagnostic =
        CompilerDiagnostic::warning(code, std::move(message))
            .with_span(
                {.file = span_file_, .line = line, .column = line ? std::optional<std::size_t>(1) : std::nullopt});
    if (!key.empty())
        diagnostic = std::move(diagnostic).with_message_id(key);
    diagnostics_.push_back(std::move(diagnostic));
}

std::optional<std::string> clean_comment(std::optional<std::string_view> comment) {
    if (!comment)
        return std::nullopt;
    const std::string_view trimmed = trim(*comment);
    if (trimmed.empty() || is_generated_preamble(trimmed))
        return std::nullopt;
    return std::string(trimmed);
}

bool is_generated_preamble(std::string_view text) {
    text = trim(text);
    return text.starts_with("Generated by Tarvelin") || contains(text, "DO NOT EDIT");
}

bool is_studio_output(std::string_view text) {
    return is_generated_output(text);
}

std::string_view strip_byte_order_mark(std::string_view text) {
    return strip_prefix(text, kByteOrderMark).value_or(text);
}

std::optional<UnicodeEscape> read_unicode_escape(std::string_view text) {
    if (!text.starts_with("\\u"))
        return std::nullopt;
    const auto high = read_hex4(text.substr(2));
    if (!high || is_low_surrogate(*high))
        return std::nullopt;
    if (!is_high_surrogate(*high))
        return UnicodeEscape{*high, 6};
    if (text.substr(6, 2) != "\\u")
        return std::nullopt;
    const auto low = read_hex4(text.substr(8));
    if (!low || !is_low_surrogate(*low))
        return std::nullopt;
    return UnicodeEscape{0x10000 + ((*high - 0xD800) << 10) + (*low - 0xDC00), 12};
}

Select make_plural_select(InlineExpr selector, std::vector<SelectVariant> variants) {
    const bool has_other = std::ranges::any_of(
        variants, [](const SelectVariant& variant) { return !variant.key.is_number() && variant.key.text == "other"; });
    for (std::size_t i = 0; i < variants.size(); ++i) {
        const VariantKey& key = variants[i].key;
        variants[i].is_default = has_other ? (!key.is_number() && key.text == "other") : i + 1 == variants.size();
    }
    return Select{.selector = std::move(selector), .variants = std::move(variants)};
}

void key_zero_as_exact_number(Select& plural, const LanguageId& locale) {
    if (std::ranges::find(plural_categories(locale), "zero") != plural_categories(locale).end())
        return;
    for (SelectVariant& variant : plural.variants)
        if (!variant.key.is_number() && variant.key.text == "zero")
            variant.key = VariantKey::number("0");
}

std::optional<Select> make_positional_plural(InlineExpr selector, std::vector<Pattern> forms,
                                             const LanguageId& locale) {
    if (std::ranges::all_of(forms, is_blank_pattern))
        return std::nullopt;
    static constexpr std::array<std::string_view, 6> kGeneric = {"zero", "one", "two", "few", "many", "other"};
    PluralSlots slots = plural_slots_for_count(locale, forms.size());
    if (slots.empty())
        slots = kGeneric;
    // Forms past the last category could never be chosen.
    forms.resize(std::min(forms.size(), slots.size()));
    Select select{.selector = std::move(selector)};
    for (std::size_t i = 0; i < forms.size(); ++i)
        select.variants.push_back({.key = VariantKey::identifier(std::string(slots[i])),
                                   .is_default = i + 1 == forms.size(),
                                   .value = std::move(forms[i])});
    return select;
}

Result<Json> parse_import_json(ReaderContext& context) {
    TRY_ASSIGN(Json root, parse_json(context.text()));
    for (const RepeatedJsonKey& repeated : repeated_json_keys(context.text()))
        context.warn(WarningCode::BundleValidation,
                     fmt::format("key '{}' is given again on line {} of one object; its earlier value was dropped",
                                 repeated.key, repeated.line),
                     repeated.key, repeated.line);
    return root;
}

std::vector<JsonLeaf> flatten_json_object(const JsonObject& root, char separator,
                                          const std::function<bool(std::string_view)>& skip) {
    struct Level {
        const JsonObject* object;
        JsonObject::const_iterator next;
        std::string prefix;
    };
    std::vector<JsonLeaf> leaves;
    std::vector<Level> stack{{&root, root.begin(), {}}};
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.object->end()) {
            stack.pop_back();
            continue;
        }
        const auto& member = *level.next++;
        if (skip && skip(member.key()))
            continue;
        std::string key = level.prefix.empty() ? std::string(member.key())
                                               : fmt::format("{}{}{}", level.prefix, separator, member.key());
        if (const JsonObject* child = member.value().if_object())
            stack.push_back({child, child->begin(), std::move(key)});
        else
            leaves.push_back({std::move(key), &member.value()});
    }
    return leaves;
}

} // namespace tarvelin
