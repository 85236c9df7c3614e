/*
 * Writes an imported project to a temporary folder and compiles its targets one by one, to show
 * that an import gives a project that builds.
 */
#include "round_trip.h"

#include "core/compile/compiler.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace tarvelin::test {

void expect_project_builds(const ImportResult& result) {
    // A copy, because the extra Fluent target must not reach the caller's result.
    ImportResult checked = result;
    checked.config.targets.push_back({.id = "fluent_check", .format = TargetFormat::Fluent, .output = "out/ftl"});
    TempDir project;
    const Path config = must(write_imported_project(project.path(), checked)).config_path;
    for (const TargetConfig& target : checked.config.targets) {
        auto built = compile_project_with_protected(config, {}, target.id, {});
        // Ends this function at the first failed build, since `built` is dereferenced next; the
        // calling test goes on.
        ASSERT_TRUE(built) << target.id << ": " << built.error().full_text();
        EXPECT_EQ(built->report.error_count(), 0U) << target.id;
        for (const auto diagnostic : built->report.all_diagnostics())
            EXPECT_NE(diagnostic.get().severity, Severity::Error) << target.id << ": " << diagnostic.get().message;
        EXPECT_EQ(built->report.status.locales.size(), result.config.project.locales.size());
    }
}

const LocaleResource* find_locale(const ImportResult& result, std::string_view tag) {
    // The pointer returned leads into `result` and is valid only as long as that lives.
    for (const LocaleResource& resource : result.catalog.locales)
        if (resource.locale.tag() == tag)
            return &resource;
    return nullptr;
}

} // namespace tarvelin::test
