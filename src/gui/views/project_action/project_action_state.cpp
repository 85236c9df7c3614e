/*
 * Holds the modal's state without widgets: the rows, the chosen row, the filtered language and
 * target lists, their highlights and the file error. `open` shows the picker or, with a single
 * eligible row, goes on to its action step, while `open_for_project` always starts in the step; an
 * unset `selected_` means the picker is shown. Pointer and key handlers move highlights, and the
 * select, submit and confirm methods turn the chosen option into an event for the caller without
 * changing state. Row numbers refer to the current lists, so they are checked against the list's
 * size before use. The free functions derive eligibility, tags and confirmation texts from an
 * option alone.
 */
#include "gui/views/project_action/project_action_state.h"

#include "base/text.h"
#include "gui/i18n/i18n.h"
#include "gui/model/selection.h"

namespace tarvelin {

namespace {

using namespace project_action;

std::vector<ProjectKey> members_of(const ProjectOption& option) {
    // A project target gives an empty list, since the target itself already names the one project;
    // only a workspace event carries members.
    return std::holds_alternative<WorkspaceKey>(option.target) ? option.members : std::vector<ProjectKey>{};
}

const ProjectKey* project_of(const ProjectOption& option) {
    return std::get_if<ProjectKey>(&option.target);
}

} // namespace

bool is_eligible(ProjectActionKind kind, const ProjectOption& option) {
    // These two conditions rule a row out for every kind, before the counts of the batch kinds are
    // looked at. A batch with nothing to do is not eligible either, so its confirmation isn't
    // reached through the picker.
    if (!option.configured || option.ai_busy)
        return false;
    switch (kind) {
    case ProjectActionKind::EnforceProtected: return option.protected_stats.items > 0;
    case ProjectActionKind::SyncMissingKeys:
        return option.sync_stats.missing_keys > 0 || option.sync_stats.extra_keys > 0;
    default: return true;
    }
}

std::vector<RowTag> row_tags(ProjectActionKind kind, const ProjectOption& option) {
    // An unconfigured row shows this tag alone, because counts and a source locale would say
    // nothing about it.
    if (!option.configured)
        return {{t("modal-project-not-configured"), RowTag::Tone::Warning}};
    std::vector<RowTag> tags;
    switch (kind) {
    case ProjectActionKind::EnforceProtected:
        if (const std::size_t count = option.protected_stats.items; count > 0)
            tags.push_back({tf("modal-enforce-protected-count", {{"count", count}}), RowTag::Tone::Warning});
        else
            tags.push_back({t("modal-enforce-protected-none")});
        break;
    case ProjectActionKind::SyncMissingKeys: {
        const SyncKeysStats& stats = option.sync_stats;
        // Both tags can appear on one row: 3 missing and 2 extraneous keys give a warning tag and
        // then a danger tag. The in-sync tag appears only when both counts are zero.
        if (stats.missing_keys > 0)
            tags.push_back({tf("modal-sync-keys-missing-tag", {{"count", stats.missing_keys}}), RowTag::Tone::Warning});
        if (stats.extra_keys > 0)
            tags.push_back({tf("modal-sync-keys-delete-tag", {{"count", stats.extra_keys}}), RowTag::Tone::Danger});
        if (stats.missing_keys == 0 && stats.extra_keys == 0)
            tags.push_back({t("modal-sync-keys-in-sync")});
        break;
    }
    default:
        // A workspace has no source locale, so its row gets no tag here instead of an empty one.
        if (!option.source_locale.empty())
            tags.push_back({option.source_locale});
    }
    return tags;
}

std::string sync_confirm_text(const ProjectOption& option) {
    const SyncKeysStats& stats = option.sync_stats;
    if (stats.missing_keys > 0 && stats.extra_keys > 0)
        return tf("modal-sync-keys-confirm-add-and-delete", {{"missing", stats.missing_keys},
                                                             {"extra", stats.extra_keys},
                                                             {"locales", stats.locales},
                                                             {"project", option.name}});
    if (stats.extra_keys > 0)
        return tf("modal-sync-keys-confirm-delete-only",
                  {{"extra", stats.extra_keys}, {"locales", stats.locales}, {"project", option.name}});
    // Reached when there is nothing to delete, so the text mentions no removal.
    return tf("modal-sync-keys-confirm-add-only",
              {{"missing", stats.missing_keys}, {"locales", stats.locales}, {"project", option.name}});
}

std::string sync_sample_text(const ProjectOption& option) {
    const std::vector<std::string>& keys = option.sample_extra_keys;
    if (keys.empty())
        return {};
    std::string sample = join(keys, ", ");
    // The count is of extraneous entries, so one key missing from two locales counts twice.
    if (option.sync_stats.extra_keys > keys.size())
        return tf("modal-sync-keys-delete-warning-more",
                  {{"sample", sample}, {"more", option.sync_stats.extra_keys - keys.size()}});
    return sample;
}

std::string enforce_confirm_text(const ProjectOption& option) {
    const EnforceableProtectedStats& stats = option.protected_stats;
    return tf("modal-enforce-protected-confirm-body", {{"translations", stats.items},
                                                       {"messages", stats.messages},
                                                       {"locales", stats.locales},
                                                       {"project", option.name}});
}

std::string enforce_sample_text(const ProjectOption& option) {
    constexpr std::size_t kShown = 5;
    std::vector<std::string> keys;
    std::size_t items = 0;
    for (const auto& [project, reverted] : option.protected_items) {
        // Every item is counted, even after the list of shown keys is full, because the remainder
        // is worked out from the total. Keys are distinct across projects and locales, up to five:
        // 8 translations of 8 different keys show 5 and leave 3 more.
        items += reverted.size();
        for (const LocaleKey& item : reverted) {
            if (keys.size() < kShown && std::ranges::find(keys, item.key) == keys.end())
                keys.push_back(item.key);
        }
    }
    if (keys.empty())
        return {};
    std::string sample = join(keys, ", ");
    // The count is of translations, as the confirmation's, so one key in two locales counts twice.
    if (items > keys.size())
        return tf("modal-sync-keys-delete-warning-more", {{"sample", sample}, {"more", items - keys.size()}});
    return sample;
}

// Both lists start unfiltered, so they can be read before the modal is first opened.
ProjectActionState::ProjectActionState()
    : locales_(filtered_locales("")), targets_(sorted_filtered_target_formats("")) {}

void ProjectActionState::open(ProjectActionKind kind, std::vector<ProjectOption> options,
                              const std::optional<ProjectKey>& active_project,
                              const std::optional<WorkspaceKey>& active_workspace) {
    kind_ = kind;
    selected_.reset();
    allow_back_ = true;
    options_ = std::move(options);
    file_error_.reset();
    // Finds the first row that is eligible for `kind_` and also satisfies `wanted`. It reads
    // `kind_` and `options_`, so both must be set before it is called.
    const auto first_eligible = [&](auto&& wanted) -> std::optional<std::size_t> {
        for (std::size_t row = 0; row < options_.size(); ++row) {
            if (eligible(row) && wanted(options_[row]))
                return row;
        }
        return std::nullopt;
    };
    // Tries the active workspace, then the active project, then any eligible row. If the
    // workspace's row has nothing to enforce, for example, the active project's own row gets the
    // highlight when it is eligible.
    std::optional<std::size_t> preferred;
    if (active_workspace)
        preferred = first_eligible([&](const ProjectOption& option) {
            const auto* key = std::get_if<WorkspaceKey>(&option.target);
            return key && *key == *active_workspace;
        });
    if (!preferred && active_project)
        preferred = first_eligible([&](const ProjectOption& option) {
            const ProjectKey* key = project_of(option);
            return key && *key == *active_project;
        });
    if (!preferred)
        preferred = first_eligible([](const ProjectOption&) { return true; });
    // With no eligible row the highlight rests on row 0 all the same, which may be ineligible or,
    // in an empty list, not exist. Enter therefore goes through `choose_row`, which tests it
    // again.
    highlighted_project_ = preferred.value_or(0);
    // Only one row to pick asks the user nothing: the step is taken, and the next one's title names the project.
    if (options_.size() == 1 && eligible(0)) {
        // The picker would offer only this one row, so there is nothing to go back to.
        allow_back_ = false;
        enter_action_step_unchecked(0);
    }
}

void ProjectActionState::open_for_project(ProjectActionKind kind, ProjectOption option) {
    kind_ = kind;
    allow_back_ = false;
    options_ = {std::move(option)};
    highlighted_project_ = 0;
    file_error_.reset();
    // The row is in range by construction, so this call succeeds. Eligibility is left out on
    // purpose here: an option that the picker would refuse still shows its step.
    enter_action_step_unchecked(0);
}

bool ProjectActionState::enter_action_step_unchecked(std::size_t row) {
    // Only the range is tested, before anything changes, so a refused row leaves the state as it
    // was.
    if (row >= options_.size())
        return false;
    selected_ = row;
    file_error_.reset();
    // Filters belong to one visit of a step. Clearing them restores the full lists and puts both
    // highlights back at the top, so nothing typed for an earlier project carries over.
    set_language_filter("");
    set_target_filter("");
    return true;
}

bool ProjectActionState::choose_row(std::size_t row) {
    // The eligibility test includes the range check, and the short circuit keeps a refused row
    // from touching the selection or the filters.
    return eligible(row) && enter_action_step_unchecked(row);
}

void ProjectActionState::back() {
    // Only the selection and the error are dropped. The options and `highlighted_project_` stay,
    // so the picker returns as it was left.
    selected_.reset();
    file_error_.reset();
}

bool ProjectActionState::hover_project(std::size_t row) {
    // The pointer can't highlight an ineligible row, while the arrow keys can. Returning false for
    // the row already highlighted tells the caller that nothing moved.
    if (!eligible(row) || row == highlighted_project_)
        return false;
    highlighted_project_ = row;
    return true;
}

bool ProjectActionState::hover_language(std::size_t row) {
    if (row >= locales_.size() || language_present(row) || row == highlighted_language_)
        return false;
    highlighted_language_ = row;
    return true;
}

bool ProjectActionState::hover_target(std::size_t row) {
    if (row >= targets_.size() || target_used(row) || row == highlighted_target_)
        return false;
    highlighted_target_ = row;
    return true;
}

void ProjectActionState::set_language_filter(std::string_view query) {
    locales_ = filtered_locales(query);
    // The old highlight indexed the previous list and could lie past the end of a shorter one: row
    // 12 means nothing once a query leaves 2 rows.
    highlighted_language_ = 0;
}

void ProjectActionState::set_target_filter(std::string_view query) {
    targets_ = sorted_filtered_target_formats(query);
    highlighted_target_ = 0;
}

const ProjectOption* ProjectActionState::selected_option() const {
    return selected_ && *selected_ < options_.size() ? &options_[*selected_] : nullptr;
}

bool ProjectActionState::language_present(std::size_t row) const {
    const ProjectOption* option = selected_option();
    // The lookup works only because both sides have the same form: the table's tag is lower-cased
    // here, and the option's locales were parsed and lower-cased when it was made. "pt-BR" is
    // looked up as "pt-br".
    return option && row < locales_.size() && option->existing_locales.contains(ascii_lower(locales_[row]->tag));
}

bool ProjectActionState::target_used(std::size_t row) const {
    const ProjectOption* option = selected_option();
    return option && row < targets_.size() && option->existing_formats.contains(targets_[row].first);
}

std::optional<ProjectActionModalEvent> ProjectActionState::select_language_at(std::size_t row) const {
    const ProjectOption* option = selected_option();
    // Tested again here because the arrow keys can highlight a language that is already present;
    // Enter on it then gives no event.
    if (!option || row >= locales_.size() || language_present(row))
        return std::nullopt;
    // Every row's tag is canonical, so it parses.
    const Result<LanguageId> locale = parse_langid(locales_[row]->tag);
    if (!locale)
        return std::nullopt;
    return AddLanguage{option->target, members_of(*option), *locale};
}

std::optional<ProjectActionModalEvent> ProjectActionState::select_target_at(std::size_t row) const {
    const ProjectOption* option = selected_option();
    // A target is added to a single project, so a workspace option gives no event. The test also
    // guards the dereference below.
    if (!option || row >= targets_.size() || target_used(row) || !project_of(*option))
        return std::nullopt;
    return AddTarget{*project_of(*option), targets_[row].first};
}

std::optional<ProjectActionModalEvent> ProjectActionState::submit_new_file(std::string file_name) const {
    const ProjectOption* option = selected_option();
    if (!option || !project_of(*option))
        return std::nullopt;
    // The locale comes from the option's snapshot, not from the user; only the file name is typed.
    return CreateSourceFile{*project_of(*option), option->source_locale, std::move(file_name)};
}

std::optional<ProjectActionModalEvent> ProjectActionState::confirm() const {
    const ProjectOption* option = selected_option();
    if (!option)
        return std::nullopt;
    if (kind_ == ProjectActionKind::EnforceProtected)
        return EnforceProtected{option->target, members_of(*option), option->protected_items};
    if (kind_ == ProjectActionKind::SyncMissingKeys)
        return SyncMissingKeys{option->target, members_of(*option), option->extra_keys};
    // The other kinds have no confirmation; they send their events through the select and submit
    // methods.
    return std::nullopt;
}

KeyOutcome ProjectActionState::handle_key(ActionKey key) {
    // Handled before the step is looked at, so Escape closes the modal from an action step too and
    // doesn't return to the picker.
    if (key == ActionKey::Escape)
        return {.consumed = true, .event = Close{}};
    const auto step = [&](std::size_t& highlight, std::size_t count) {
        // Moves by one over the row count alone, knowing nothing of eligibility, so the highlight
        // can land on a row that can't be picked. The lists must not be empty, which the callers
        // check first.
        highlight = step_selection(highlight, key == ActionKey::Up ? -1 : 1, count);
        return KeyOutcome{.consumed = true};
    };
    if (!selected_) {
        if (options_.empty())
            return {};
        if (key != ActionKey::Enter)
            return step(highlighted_project_, options_.size());
        // Enter is consumed even when the highlighted row is refused; `entered_step` is then false
        // and the picker stays.
        return {.consumed = true, .entered_step = choose_row(highlighted_project_)};
    }
    switch (kind_) {
    case ProjectActionKind::AddLanguage:
        // With no language left by the filter the key is not consumed, so the caller may pass it
        // on.
        if (locales_.empty())
            return {};
        if (key != ActionKey::Enter)
            return step(highlighted_language_, locales_.size());
        return {.consumed = true, .event = select_language_at(highlighted_language_)};
    case ProjectActionKind::AddTarget:
        if (targets_.empty())
            return {};
        if (key != ActionKey::Enter)
            return step(highlighted_target_, targets_.size());
        return {.consumed = true, .event = select_target_at(highlighted_target_)};
    case ProjectActionKind::EnforceProtected:
    case ProjectActionKind::SyncMissingKeys:
        // Enter goes on, as the default button does, wherever the focus is in the step.
        if (key != ActionKey::Enter)
            return {};
        return {.consumed = true, .event = confirm()};
    // The step has no list to steer, so Enter and the arrows are left unconsumed. Submitting goes
    // through `submit_new_file`.
    case ProjectActionKind::NewSourceFile: return {};
    }
    return {};
}

std::string ProjectActionState::title() const {
    static constexpr std::string_view kPickerTitles[] = {
        "modal-select-project-new-file", "modal-select-project-add-language", "modal-select-project-add-target",
        "modal-select-project-enforce-protected", "modal-select-project-sync-keys"};
    static constexpr std::string_view kActionTitles[] = {"dialog-new-file-title", "modal-add-language-title",
                                                         "modal-add-target-title", "modal-enforce-protected-title",
                                                         "modal-sync-keys-title"};
    // The enumerator's value indexes both title arrays, so their entries must stay in the order of
    // `ProjectActionKind`, and a new kind needs an entry in each.
    const auto kind = static_cast<std::size_t>(kind_);
    if (!selected_)
        return t(kPickerTitles[kind]);
    const ProjectOption* option = selected_option();
    // This title is given the source locale, while the other action titles are given the option's
    // name. Either argument is empty when no option is selected.
    if (kind_ == ProjectActionKind::NewSourceFile)
        return tf(kActionTitles[kind], {{"locale", option ? option->source_locale : std::string()}});
    return tf(kActionTitles[kind], {{"project", option ? option->name : std::string()}});
}

std::string ProjectActionState::file_extension() const {
    const ProjectOption* option = selected_option();
    return option ? option->source_extension : "mf2";
}

} // namespace tarvelin
