#pragma once

#include "base/read_mark.h"
#include "core/config/rewrite_loss.h"

#include "core/config/draft.h"
#include "core/model/locales.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// One language of a language select.
struct LocaleOption {
    static LocaleOption of(const SupportedLocale& locale);

    /// "German (de)", or the tag alone when the English name is the tag.
    std::string title() const;
    /// Whether the trimmed, lower-cased query occurs in the tag or one of the names; a blank one matches all.
    bool matches(std::string_view query) const;

    std::string tag;
    std::string english_name;
    std::string native_name;
    bool operator==(const LocaleOption&) const = default;
};

/// Every supported language, in table order.
const std::vector<LocaleOption>& all_locale_options();
/// The supported languages that `locales` lacks, ASCII case ignored.
std::vector<LocaleOption> build_add_locale_options(const std::vector<std::string>& locales);

/// Whether a target format matches a format search: by its label or its default id, lower-cased.
bool target_format_matches(TargetFormat format, std::string_view label, std::string_view query);

/// The patterns of an include text, split at commas that are neither escaped nor inside `{}` or `[]`.
std::vector<std::string> split_include_patterns(std::string_view text);

/// The first problem of a draft that the form shows as a warning.
std::optional<std::string> validate_draft_warning(const TarvelinConfigDraft& draft);

/// What a format change did to a target's other fields.
struct FormatChange {
    std::optional<std::string> id{};
    std::optional<Path> output{};
};

/// The project configuration form without its widgets: the draft of one `tarvelin.toml` and every edit of it.
/// Each edit returns whether it was accepted; the owner then announces `draft` for `config_path`.
class ConfigEditorState {
public:
    /// A file that cannot be read or parsed leaves no draft and shows its error.
    void load(const Path& path);

    bool set_name(std::string_view text);
    bool set_source_dir(std::string_view text);
    bool set_include(std::string_view text);
    bool select_source_format(SourceFormat format);
    bool select_source_locale(const std::string& tag);
    bool add_locale(const std::string& tag);
    bool remove_locale(std::string_view tag);
    bool set_strict(bool strict);

    bool add_target();
    bool remove_target(std::size_t index);
    bool set_target_id(std::size_t index, std::string_view text);
    bool set_target_output(std::size_t index, std::string_view text);
    /// None when the change is refused; else what else changed with the format.
    std::optional<FormatChange> set_target_format(std::size_t index, TargetFormat format);
    bool set_plural_style(std::size_t index, int tab);
    bool set_include_comments(std::size_t index, bool on);

    void set_read_only(bool read_only) { read_only_ = read_only; }
    bool read_only() const { return read_only_; }

    const std::optional<Path>& config_path() const { return config_path_; }
    const std::optional<TarvelinConfigDraft>& draft() const { return draft_; }
    const std::optional<std::string>& load_error() const { return load_error_; }
    const std::optional<std::string>& warning() const { return warning_; }
    /// What the form last read of its file, or wrote to it: an edit is written only while the file still holds it.
    const ReadMark& read_mark() const { return read_mark_; }
    /// The form's own write reached the file.
    void wrote(std::string_view text) {
        read_mark_ = ReadMark::of(text);
        rewrite_loss_ = config_rewrite_loss(text);
    }
    /// What a first edit in the form drops of the file as it was read.
    const ConfigRewriteLoss& rewrite_loss() const { return rewrite_loss_; }

    /// The source format or language is missing.
    bool needs_setup() const;
    /// The placeholder of the include input.
    std::string include_placeholder() const;
    /// The options of the source-language select, with one in front for a language outside the table.
    const std::vector<LocaleOption>& source_locale_options() const { return source_locale_options_; }
    std::optional<std::string> selected_source_locale() const;

private:
    /// Whether edits can reach the draft at all.
    bool editable() const { return !read_only_ && draft_.has_value(); }
    bool changed();
    bool valid_target(std::size_t index) const { return editable() && index < draft_->targets.size(); }

    std::optional<Path> config_path_;
    std::optional<TarvelinConfigDraft> draft_;
    std::optional<std::string> load_error_;
    std::optional<std::string> warning_;
    std::vector<LocaleOption> source_locale_options_ = all_locale_options();
    bool read_only_ = false;
    ReadMark read_mark_;
    ConfigRewriteLoss rewrite_loss_;
};

} // namespace tarvelin
