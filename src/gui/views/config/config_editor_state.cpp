/*
 * Keeps the editable draft of one configuration file and applies the form's edits to it. Loading
 * reads the file once and fills the draft, the warning and the language options, or leaves an
 * error in place of the draft. An edit first checks that the draft may be changed, then alters it
 * and ends in changed(), which works out the warning again. Nothing here writes to disk: the value
 * an edit returns tells the caller whether there is something to pass on.
 */
#include "gui/views/config/config_editor_state.h"

#include "base/files.h"

#include "base/text.h"
#include "base/unicode.h"
#include "gui/i18n/i18n.h"

#include <algorithm>
#include <unordered_set>

namespace tarvelin {
namespace {

bool has_locale(const std::vector<std::string>& locales, std::string_view tag) {
    return std::ranges::any_of(locales,
                               [&](const std::string& locale) { return equals_ignoring_ascii_case(locale, tag); });
}

std::string joined_default_include(SourceFormat format) {
    return join(default_include(format), ", ");
}

} // namespace

LocaleOption LocaleOption::of(const SupportedLocale& locale) {
    return {std::string(locale.tag), std::string(locale.english_name), std::string(locale.native_name)};
}

std::string LocaleOption::title() const {
    // An option made for an unknown language has its tag as English name too, so it reads "xx" and
    // not "xx (xx)".
    return english_name == tag ? tag : english_name + " (" + tag + ")";
}

bool LocaleOption::matches(std::string_view query) const {
    const std::string folded = to_lower(trim(query));
    return folded.empty() || contains(to_lower(tag), folded) || contains(to_lower(english_name), folded) ||
           contains(to_lower(native_name), folded);
}

const std::vector<LocaleOption>& all_locale_options() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid and callers copy it when they need to add to it.
    static const std::vector<LocaleOption> options = [] {
        std::vector<LocaleOption> all;
        for (const SupportedLocale& locale : supported_locales())
            all.push_back(LocaleOption::of(locale));
        return all;
    }();
    return options;
}

std::vector<LocaleOption> build_add_locale_options(const std::vector<std::string>& locales) {
    std::vector<LocaleOption> options;
    for (const LocaleOption& option : all_locale_options())
        if (!has_locale(locales, option.tag))
            options.push_back(option);
    return options;
}

bool target_format_matches(TargetFormat format, std::string_view label, std::string_view query) {
    const std::string folded = to_lower(trim(query));
    return folded.empty() || contains(to_lower(label), folded) ||
           contains(to_lower(format_info(format).default_id), folded);
}

// Splits without checking the patterns: "a/{x,y}.ftl, b.ftl" gives "a/{x,y}.ftl" and "b.ftl". An
// unclosed brace or bracket makes the rest of the text one pattern.
std::vector<std::string> split_include_patterns(std::string_view text) {
    std::vector<std::string> patterns;
    std::string piece;
    int braces = 0;
    bool in_class = false;
    const auto finish = [&] {
        // The trimmed view points into the piece, so it has to be copied into the list before the
        // piece is cleared. Blank pieces, as between two commas, are dropped.
        if (const std::string_view trimmed = trim(piece); !trimmed.empty())
            patterns.emplace_back(trimmed);
        piece.clear();
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        // The backslash stays in the pattern together with the character it escapes, so "a\,b"
        // remains one pattern, spelled as typed. A backslash at the very end has nothing to escape
        // and is added like any other character.
        if (c == '\\' && at + 1 < text.size()) {
            piece += c;
            piece += text[++at];
            continue;
        }
        if (c == ',' && braces == 0 && !in_class) {
            finish();
            continue;
        }
        // Inside brackets only "]" has a meaning, so braces there are not counted: in "[{,]x,b"
        // the first comma is part of the class and the second one splits. A "}" with no open brace
        // leaves the count at zero.
        if (in_class)
            in_class = c != ']';
        else if (c == '[')
            in_class = true;
        else if (c == '{')
            ++braces;
        else if (c == '}' && braces > 0)
            --braces;
        piece += c;
    }
    // The last pattern has no comma after it. For an empty text this adds nothing and the list
    // stays empty.
    finish();
    return patterns;
}

std::optional<std::string> validate_draft_warning(const TarvelinConfigDraft& draft) {
    if (is_blank(draft.project.name))
        return "Project name cannot be empty.";
    // The views point into the draft's own ids, which outlive this call. Ids are compared exactly,
    // so two that differ in case are not duplicates.
    std::unordered_set<std::string_view> seen;
    for (const TargetConfig& target : draft.targets) {
        if (is_blank(target.id))
            return "Every target must have a non-empty Target ID.";
        if (!seen.insert(target.id).second)
            return "Duplicate target ID '" + target.id + "'.";
    }
    return std::nullopt;
}

// The path is kept even when loading fails, but without a draft editable() is false and edits are
// refused until a later load succeeds.
void ConfigEditorState::load(const Path& path) {
    config_path_ = path;
    // The draft and the mark from one read, so that the mark is of exactly what the form shows.
    const Result<std::string> text = read_config_text(path);
    read_mark_ = ReadMark::of(text ? std::optional<std::string_view>(*text) : std::nullopt);
    rewrite_loss_ = text ? config_rewrite_loss(*text) : ConfigRewriteLoss{};
    // A read error is carried over into the same kind of result as a parse error, so that one
    // branch below handles both.
    Result<TarvelinConfigDraft> loaded =
        text ? TarvelinConfigDraft::from_toml_str(*text, path) : Result<TarvelinConfigDraft>(fail(text.error()));
    if (!loaded) {
        draft_.reset();
        warning_.reset();
        load_error_ = loaded.error().full_text();
        return;
    }
    load_error_.reset();
    warning_ = validate_draft_warning(*loaded);
    draft_ = std::move(*loaded);

    // Starts from the plain table at each load; otherwise the extra entry of a file loaded before
    // would stay in the list.
    source_locale_options_ = all_locale_options();
    const std::string stored = draft_->project.source_locale.value_or("");
    const std::string_view source = trim(stored);
    const bool listed = std::ranges::any_of(source_locale_options_, [&](const LocaleOption& option) {
        return equals_ignoring_ascii_case(option.tag, source);
    });
    // A language that no option has goes in front, with its names if the lookup knows it, else
    // with the stored tag standing in for the name. Without this entry the select could not show
    // what the file holds.
    if (!source.empty() && !listed) {
        const SupportedLocale* known = find_supported_locale(source);
        source_locale_options_.insert(source_locale_options_.begin(),
                                      known ? LocaleOption::of(*known)
                                            : LocaleOption{std::string(source), std::string(source), {}});
    }
}

// Answers with the option's spelling of the tag rather than the file's, so that the select finds
// it among its values: a stored "DE" gives "de" if that is how the option is written.
std::optional<std::string> ConfigEditorState::selected_source_locale() const {
    if (!draft_)
        return std::nullopt;
    const std::string stored = draft_->project.source_locale.value_or("");
    const std::string_view source = trim(stored);
    if (source.empty())
        return std::nullopt;
    for (const LocaleOption& option : source_locale_options_)
        if (equals_ignoring_ascii_case(option.tag, source))
            return option.tag;
    // Reached when the entry that load() put in front is spelled differently from the stored tag.
    return source_locale_options_.front().tag;
}

bool ConfigEditorState::needs_setup() const {
    return draft_ && (!draft_->project.source_format || is_blank(draft_->project.source_locale.value_or("")));
}

std::string ConfigEditorState::include_placeholder() const {
    const std::optional<SourceFormat> format = draft_ ? draft_->project.source_format : std::nullopt;
    const std::string defaults =
        format ? joined_default_include(*format)
               : joined_default_include(SourceFormat::Mf2) + " / " + joined_default_include(SourceFormat::Fluent);
    return tf("config-editor-field-include-placeholder", {{"default", defaults}});
}

// Call this after the draft was altered. A warning does not refuse the edit: an emptied project
// name is still accepted, with the warning beside it.
bool ConfigEditorState::changed() {
    if (!config_path_ || !draft_)
        return false;
    warning_ = validate_draft_warning(*draft_);
    return true;
}

bool ConfigEditorState::set_name(std::string_view text) {
    if (!editable() || draft_->project.name == text)
        return false;
    draft_->project.name = std::string(text);
    return changed();
}

bool ConfigEditorState::set_source_dir(std::string_view text) {
    const std::string_view trimmed = trim(text);
    // Clearing the input means the default folder, not an empty path.
    const Path folder = trimmed.empty() ? default_source_dir() : Path(trimmed);
    if (!editable() || same_path(folder, draft_->project.source_dir))
        return false;
    draft_->project.source_dir = folder;
    return changed();
}

bool ConfigEditorState::set_include(std::string_view text) {
    std::vector<std::string> patterns = split_include_patterns(text);
    // The lists are compared, not the texts, so a change of the spaces around a comma is no edit.
    // A change of order is one.
    if (!editable() || patterns == draft_->project.include)
        return false;
    draft_->project.include = std::move(patterns);
    return changed();
}

bool ConfigEditorState::select_source_format(SourceFormat format) {
    if (!editable() || draft_->project.source_format == format)
        return false;
    draft_->project.source_format = format;
    return changed();
}

bool ConfigEditorState::select_source_locale(const std::string& tag) {
    if (!editable() || draft_->project.source_locale == tag)
        return false;
    draft_->project.source_locale = tag;
    // The source language must be among the project's languages. One that is missing goes first;
    // the former source language stays in the list.
    if (!has_locale(draft_->project.locales, tag))
        draft_->project.locales.insert(draft_->project.locales.begin(), tag);
    return changed();
}

bool ConfigEditorState::add_locale(const std::string& tag) {
    if (!editable() || has_locale(draft_->project.locales, tag))
        return false;
    draft_->project.locales.push_back(tag);
    return changed();
}

bool ConfigEditorState::remove_locale(std::string_view tag) {
    if (!editable())
        return false;
    // The source language cannot be removed; another has to be selected as source first.
    if (const auto& source = draft_->project.source_locale; source && equals_ignoring_ascii_case(*source, tag))
        return false;
    std::erase_if(draft_->project.locales,
                  [&](const std::string& locale) { return equals_ignoring_ascii_case(locale, tag); });
    return changed();
}

bool ConfigEditorState::set_strict(bool strict) {
    if (!editable())
        return false;
    draft_->project.strict = strict;
    return changed();
}

bool ConfigEditorState::add_target() {
    if (!editable())
        return false;
    std::vector<TargetConfig>& targets = draft_->targets;
    const auto formats = target_formats_in_menu_order();
    const auto unused = std::ranges::find_if(formats, [&](TargetFormat format) {
        return std::ranges::none_of(targets, [&](const TargetConfig& target) { return target.format == format; });
    });
    // Takes the first format in menu order that no target has yet. Once all are in use, it starts
    // again with the first.
    const TargetFormat format = unused == formats.end() ? formats.front() : *unused;
    const FormatInfo& info = format_info(format);
    std::string id = unique_target_id(info.default_id, [&](std::string_view candidate) {
        return std::ranges::any_of(targets, [&](const TargetConfig& target) { return target.id == candidate; });
    });
    targets.push_back({.id = std::move(id), .format = format, .output = info.default_output});
    return changed();
}

bool ConfigEditorState::remove_target(std::size_t index) {
    if (!valid_target(index))
        return false;
    draft_->targets.erase(draft_->targets.begin() + static_cast<std::ptrdiff_t>(index));
    return changed();
}

bool ConfigEditorState::set_target_id(std::size_t index, std::string_view text) {
    if (!valid_target(index) || draft_->targets[index].id == text)
        return false;
    draft_->targets[index].id = std::string(text);
    return changed();
}

bool ConfigEditorState::set_target_output(std::size_t index, std::string_view text) {
    if (!valid_target(index) || same_path(Path(text), draft_->targets[index].output))
        return false;
    draft_->targets[index].output = Path(text);
    return changed();
}

std::optional<FormatChange> ConfigEditorState::set_target_format(std::size_t index, TargetFormat format) {
    if (!valid_target(index) || draft_->targets[index].format == format)
        return std::nullopt;
    TargetConfig& target = draft_->targets[index];
    const FormatInfo& old_info = format_info(target.format);
    const FormatInfo& new_info = format_info(format);
    // The target's own id does not count as taken, or it could force a needless suffix on the new
    // one.
    const std::string candidate = unique_target_id(new_info.default_id, [&](std::string_view id) {
        for (std::size_t other = 0; other < draft_->targets.size(); ++other)
            if (other != index && draft_->targets[other].id == id)
                return true;
        return false;
    });
    FormatChange change;
    target.format = format;
    // An id counts as derived from the old format if it is that format's default or starts with
    // the default and "_". With a default of "abc", "abc" and "abc_2" are replaced, while
    // "abc-main" is kept.
    if (target.id == old_info.default_id || target.id.starts_with(std::string(old_info.default_id) + "_")) {
        target.id = candidate;
        change.id = candidate;
    }
    // An output path that differs from the old format's default was chosen for this target and
    // survives the change.
    if (same_path(target.output, Path(old_info.default_output))) {
        target.output = Path(new_info.default_output);
        change.output = target.output;
    }
    changed();
    return change;
}

bool ConfigEditorState::set_plural_style(std::size_t index, int tab) {
    if (!valid_target(index))
        return false;
    // Tab 1 means plurals XML; any other number means ICU.
    draft_->targets[index].plural_style = tab == 1 ? AndroidPluralStyle::PluralsXml : AndroidPluralStyle::Icu;
    return changed();
}

bool ConfigEditorState::set_include_comments(std::size_t index, bool on) {
    if (!valid_target(index))
        return false;
    draft_->targets[index].include_comments = on;
    return changed();
}

} // namespace tarvelin
