#pragma once

#include "core/model/ir.h"
#include "core/status/preview_evaluator.h"
#include "core/status/preview_variables.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

enum class PreviewLocaleState { Source, Translated, Untranslated, Missing };

struct PreviewLocaleEntry {
    std::string locale;
    /// Keeps the catalog alive, so the entry renders as it was when the snapshot was built.
    std::shared_ptr<const LocaleResource> resource;
    bool is_source = false;
    PreviewLocaleState state = PreviewLocaleState::Missing;
};

/// Everything needed to show one message in every language.
struct MessagePreviewSnapshot {
    /// The sample value of every variable.
    PreviewValues default_values() const;

    /// A message id, or "id.attribute".
    std::string key;
    std::string source_locale;
    /// The source pattern's variables in order of first use.
    std::vector<MessageVariableSpec> variables;
    /// The source locale, then the others in catalog order.
    std::vector<PreviewLocaleEntry> locales;
};

/// None when the source locale does not define the key.
std::optional<MessagePreviewSnapshot> build_message_preview(const std::shared_ptr<const ProjectCatalog>& catalog,
                                                            std::string_view key);

/// The text of a message or attribute with these values; none when the resource does not define the key.
std::optional<std::string> render_message_key(const LocaleResource& resource, std::string_view key,
                                              const PreviewValues& values);

} // namespace tarvelin
