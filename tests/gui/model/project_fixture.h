/*
 * Writes small Fluent projects and workspace manifests into a temporary folder, opens them in a
 * WorkspaceModel and compiles them on request. A test writes its files first, hands the returned
 * folder to open, and passes the opened project to compile when it needs written outputs or a
 * build report.
 */
#pragma once

#include "gui/model/compile_pipeline.h"
#include "gui/model/workspace_model.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <fmt/format.h>

namespace tarvelin::test {

inline std::string target_toml(std::string_view id, std::string_view format, std::string_view output) {
    return fmt::format("[[targets]]\nid = \"{}\"\nformat = \"{}\"\noutput = \"{}\"\n", id, format, output);
}

/// A model, and a folder to make its projects in.
class ProjectFixture : public testing::Test {
protected:
    /// A Fluent project in English and German; the configuration spells English "en_US".
    Path write_project(const std::string& name, std::string_view targets = {}) {
        dir.write(name + "/locales/en-US/main.ftl", "hello = Hello\n");
        dir.write(name + "/locales/de/main.ftl", "hello = Hallo\n");
        write_config(name, targets);
        return dir / name;
    }

    // The project is named after the last part of its folder, so "suite/app" is called "app". A
    // second call replaces the configuration and leaves the locale files as they are.
    void write_config(const std::string& name, std::string_view targets = {}) {
        dir.write(name + "/tarvelin.toml",
                  fmt::format("version = 1\n[project]\nname = \"{}\"\nsource_format = \"fluent\"\n"
                              "source_locale = \"en_US\"\nlocales = [\"en_US\", \"DE\"]\n{}",
                              Path(name).filename().native(), targets));
    }

    /// `members` is the inside of a TOML array.
    Path write_workspace(const std::string& name, std::string_view members) {
        dir.write(name + "/tarvelin.toml", fmt::format("version = 1\n[workspace]\nmembers = [{}]\n", members));
        return dir / name;
    }

    LoadedProject& open(const Path& path) { return *model.find(must(model.open_project(path))); }

    // compile_and_write is given just the configuration's path and the allowed folders, so its
    // outcome has to be moved into the project before the model shows the result.
    static LoadedProject& compile(LoadedProject& project) {
        CompileOutcome outcome = must(compile_and_write(project.config_path, project.allowed_outside()));
        project.apply_compile_result(std::move(outcome.config), std::move(outcome.report));
        return project;
    }

    TempDir dir;
    WorkspaceModel model;
};

} // namespace tarvelin::test
