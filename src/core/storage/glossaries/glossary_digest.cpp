/*
 * Condenses the glossaries visible to a project into a matcher of protected terms or a short
 * summary for a prompt. The two matcher functions start from opposite ends, a root or a project
 * id, look up the other half and meet in one query over all visible glossaries. The summary
 * instead goes through the project's glossary list and loads terms glossary by glossary, except
 * where a count is enough.
 */
#include "core/storage/glossaries/glossary_digest.h"

#include "core/storage/glossaries/glossaries.h"
#include "core/storage/glossaries/glossary_terms.h"
#include "core/storage/projects/projects.h"
#include "core/storage/search/search_documents.h"

#include <algorithm>

namespace tarvelin {
namespace {

// Shared by all forbidden glossaries together, not granted to each.
constexpr std::size_t kMaxForbiddenTerms = 40;

/// ?1 is the project id and ?2 its root, either of them NULL.
Result<ProtectedTermMatcher> load_protected_term_matcher(TranslationStore& store,
                                                         std::optional<std::int64_t> project_id,
                                                         std::optional<std::string> root) {
    // Never destroyed: a compile that a closed tab let run may still read it while the program exits.
    static const std::string& statement = *new std::string(
        "SELECT DISTINCT t.term, t.case_sensitive FROM glossary_terms t JOIN glossaries g ON g.id = t.glossary_id "
        "WHERE g.kind = 'protected' AND " +
        glossary_visible_sql("g", "?1", "?2"));
    // The query's DISTINCT covers the term and its flag together, so a term listed both as
    // case-sensitive and as not reaches the matcher twice, once with each flag.
    ProtectedTermMatcher matcher;
    TRY(store.database().for_each_row(statement, {project_id, root}, [&](sql::Row& row) {
        // Read in a statement of its own because columns come in order, while C++ leaves the order
        // in which function arguments are evaluated open.
        const std::string term = row.text();
        matcher.insert(term, row.integer() != 0);
    }));
    return matcher;
}

} // namespace

Result<ProtectedTermMatcher> protected_term_matcher_for_project(TranslationStore& store, const Path& root) {
    const std::string canonical = canonicalize_project_root(root);
    TRY_ASSIGN(const std::optional<std::int64_t> project_id,
               store.database().query_optional("SELECT id FROM projects WHERE canonical_root = ?1", {canonical},
                                               [](sql::Row& row) { return row.integer(); }));
    // The root is passed on even when no project has it; the id is then NULL and only the root can
    // make workspace glossaries visible.
    return load_protected_term_matcher(store, project_id, canonical);
}

Result<ProtectedTermMatcher> protected_term_matcher_for_project_id(TranslationStore& store, std::int64_t project_id) {
    TRY_ASSIGN(const std::optional<std::string> root,
               store.database().query_optional("SELECT canonical_root FROM projects WHERE id = ?1", {project_id},
                                               [](sql::Row& row) { return row.text(); }));
    return load_protected_term_matcher(store, project_id, root);
}

Result<GlossaryPromptSummary> build_glossary_prompt_summary(TranslationStore& store, std::int64_t project_id,
                                                            std::size_t max_protected_terms) {
    // The list's order, by kind and then name, decides which terms make it into the summary when a
    // limit is reached.
    TRY_ASSIGN(const std::vector<GlossaryRecord> glossaries, list_glossaries_for_project(store, project_id));
    GlossaryPromptSummary summary;
    for (const GlossaryRecord& glossary : glossaries) {
        if (glossary.kind == GlossaryKind::Terminology) {
            ++summary.terminology_glossaries;
            // The count came with the glossary's row, so its terms need not be loaded.
            summary.terminology_terms += glossary.term_count;
            continue;
        }
        TRY_ASSIGN(const std::vector<GlossaryTermRecord> terms, list_glossary_terms(store, glossary.id));
        if (glossary.kind == GlossaryKind::Protected) {
            // Counted before the limit and the check for repeats. With a limit of 2 and the terms
            // A, A, B, C, the summary lists A and B while the total is 4.
            summary.protected_total += terms.size();
            for (const GlossaryTermRecord& term : terms) {
                if (summary.protected_terms.size() >= max_protected_terms)
                    break;
                // Compared by exact text, so "API" and "Api" are both kept. The linear search
                // stays short because the list cannot outgrow `max_protected_terms`.
                if (std::ranges::find(summary.protected_terms, term.term) == summary.protected_terms.end())
                    summary.protected_terms.push_back(term.term);
            }
        } else {
            for (const GlossaryTermRecord& term : terms) {
                // Leaves only this glossary's terms; the outer loop goes on, as later glossaries
                // still add to the totals.
                if (summary.forbidden_terms.size() >= kMaxForbiddenTerms)
                    break;
                summary.forbidden_terms.push_back({term.term, term.replacement});
            }
        }
    }
    return summary;
}

} // namespace tarvelin
