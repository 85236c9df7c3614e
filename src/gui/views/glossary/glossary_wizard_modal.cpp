#include "gui/views/glossary/glossary_wizard_modal.h"

#include "gui/i18n/i18n.h"
#include "gui/kit/kit.h"
#include "gui/kit/text_input.h"

#include <fmt/format.h>

namespace tarvelin {

using namespace kit;

namespace {

struct ScopeButton {
    GlossaryScope scope;
    std::string_view name;
};

constexpr ScopeButton kScopeButtons[] = {
    {GlossaryScope::Project, "project"},
    {GlossaryScope::Workspace, "workspace"},
    {GlossaryScope::Global, "global"},
};

} // namespace

GlossaryWizardModal::GlossaryWizardModal(QWidget* owner, StoreOpener open_store)
    : Modal(owner, {.id = "glossary-wizard", .max_width = 600, .min_width = 320}),
      state_(std::move(open_store)),
      name_input_(new TextInput(this, {.identity = {"glossary-wizard.name", t("glossary-wizard-name-placeholder")},
                                       .placeholder = t("glossary-wizard-name-placeholder")})),
      description_input_(
          new TextInput(this, {.identity = {"glossary-wizard.description", t("glossary-wizard-desc-placeholder")},
                               .placeholder = t("glossary-wizard-desc-placeholder")})) {}

void GlossaryWizardModal::open_for_project(std::optional<Path> project_root, std::optional<Path> workspace_root,
                                           GlossaryScope scope, std::string source_locale) {
    state_.open_for_project(std::move(project_root), std::move(workspace_root), scope, std::move(source_locale));
    name_input_->set_value("");
    description_input_->set_value("");
    Modal::open();
    focus(name_input_);
}

void GlossaryWizardModal::cancel() {
    emit requested({GlossaryWizardEvent::Kind::Close});
}

void GlossaryWizardModal::create() {
    const std::optional<std::string> id = state_.create(name_input_->value(), description_input_->value());
    refresh();
    if (id)
        emit requested({GlossaryWizardEvent::Kind::Created, *state_.project_root(), *id});
}

Element GlossaryWizardModal::content() {
    const std::string title = t("glossary-wizard-title");
    Element close = icon_button(Icon::X, t("dialog-close-btn"))
                        .id("glossary-wizard.close", "glossary-wizard-close")
                        .on_click([this] { cancel(); });
    Element body = column({scope_selector(),
                           column({kind_card(GlossaryKind::Protected, Icon::Lock),
                                   kind_card(GlossaryKind::Terminology, Icon::Languages),
                                   kind_card(GlossaryKind::Forbidden, Icon::CircleX)})
                               .gap(rem(0.75))
                               .group(t("glossary-kind-label")),
                           Element(name_input_), Element(description_input_)})
                       .gap(rem(0.75));
    Element error;
    if (state_.error())
        error = text(*state_.error()).xs().color(Role::Danger).id("glossary-wizard.error");
    Element footer = row({spacer(), button(t("glossary-wizard-create-btn"), Variant::Primary)
                                        .id("glossary-wizard.create", "glossary-wizard-create")
                                        .goes_on()
                                        .on_click([this] { create(); })})
                         .gap(rem(0.5));
    return column({row({text(title).text_size(rem(1)).semibold().grow(), std::move(close)}), std::move(body),
                   std::move(error), std::move(footer)})
        .gap(rem(1))
        .pad(rem(1.25))
        .id("glossary-wizard.modal", "glossary-wizard-modal")
        .label(title);
}

Element GlossaryWizardModal::scope_selector() {
    Elements buttons;
    for (const ScopeButton& option : kScopeButtons) {
        if (option.scope == GlossaryScope::Workspace && !state_.workspace_root())
            continue;
        const std::string label = t(fmt::format("glossary-scope-{}", option.name));
        buttons.push_back(choice_button(label, state_.scope() == option.scope, Size::Small)
                              .id(fmt::format("glossary-wizard.scope.{}", option.name),
                                  fmt::format("glossary-wizard-scope-{}", option.name))
                              .label(label)
                              .on_click([this, scope = option.scope] {
                                  state_.set_scope(scope);
                                  refresh();
                              }));
    }
    return row({text(t("glossary-scope-label")).grow(),
                row(std::move(buttons)).gap(rem(0.375)).rigid().group(t("glossary-scope-label"))});
}

Element GlossaryWizardModal::kind_card(GlossaryKind kind, Icon glyph) {
    const std::string name(glossary_kind_name(kind));
    const std::string label = t(fmt::format("glossary-kind-{}", name));
    const bool selected = state_.kind() == kind;
    return clickable_card({row({icon(glyph, rem(1)).color(selected ? Role::Primary : Role::Muted),
                                column({text(label).semibold(),
                                        paragraph(t(fmt::format("glossary-kind-{}-desc", name))).xs().muted()})
                                    .gap(rem(0.125))
                                    .grow()})
                               .gap(rem(0.75))},
                          selected)
        .id(fmt::format("glossary-wizard.kind.{}", name), fmt::format("glossary-wizard-kind-{}", name))
        .label(label)
        .on_click([this, kind] {
            state_.set_kind(kind);
            refresh();
        });
}

} // namespace tarvelin
