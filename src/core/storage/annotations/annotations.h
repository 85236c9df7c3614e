#pragma once

#include "core/storage/projects/projects.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

/// A review comment on an entry.
struct AnnotationRecord {
    std::string id;
    std::int64_t project_id = 0;
    /// None for a comment on the key in every locale.
    std::optional<std::string> locale;
    std::string entry_key;
    /// The annotation this one answers.
    std::optional<std::string> parent_id;
    std::optional<std::string> author_person_id;
    std::string author_label;
    std::string body;
    bool resolved = false;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;

    bool operator==(const AnnotationRecord&) const = default;
};

struct NewAnnotation {
    std::string entry_key;
    std::string body;
    std::optional<std::string> locale{};
    std::optional<std::string> parent_id{};
    /// The local person is the author if absent.
    std::optional<std::string> author_label{};
};

struct AnnotationFilter {
    std::optional<std::string> entry_key{};
    /// Annotations without a locale match every locale.
    std::optional<std::string> locale{};
    bool unresolved_only = false;
};

Result<AnnotationRecord> add_annotation(TranslationStore& store, const ProjectRecord& project,
                                        const NewAnnotation& annotation);
/// Oldest first.
Result<std::vector<AnnotationRecord>> list_annotations(TranslationStore& store, std::int64_t project_id,
                                                       const AnnotationFilter& filter = {});

} // namespace tarvelin
