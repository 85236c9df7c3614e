#pragma once

#include "core/storage/projects/projects.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelin::test {

/// A fresh store in the test's own data folder, and a folder for projects.
class StoreTest : public testing::Test {
protected:
    ProjectConfig config(std::string_view name, std::string_view source_locale = "en") const;
    /// Registers a project in a new folder below the test's.
    ProjectRecord add_project(const Path& relative, std::string_view source_locale = "en");

    std::int64_t count(std::string_view statement, const sql::Values& parameters = {});
    /// Adds a source file row and gives its id.
    std::int64_t add_file(const ProjectRecord& project, std::string_view locale, std::string_view rel_path, bool flat);
    /// Adds a message row whose cached form says it starts at `line`, and gives its id.
    std::int64_t add_entry(const ProjectRecord& project, std::string_view locale, std::string_view key,
                           std::optional<std::int64_t> file_id, std::optional<std::size_t> line = {});

    TempDir dir;
    TranslationStore store = must(TranslationStore::open_default());
};

} // namespace tarvelin::test
