/*
 * Puts a small translation project on disk for each test and runs tools against it by name. The
 * fixture's constructor writes the project and opens the store, tests add further projects through
 * write_config and dir, and call wraps a name and JSON text into a tool call. The outcome it
 * returns can go to error_of when the call is expected to fail.
 */
#pragma once

#include "base/json.h"
#include "core/storage/schema/store.h"
#include "gui/ai/tools.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace tarvelin::test {

/// A MessageFormat project "app" in English and French with one gettext target, and a way to call its tools.
class ToolTest : public testing::Test {
protected:
    ToolTest() {
        write_config("app", "icu_v2", "[\"en\", \"fr\"]");
        dir.write("app/locales/en/app.mf2", "greeting = Hello\nfarewell = Bye {$name}\n");
        // French has no farewell, so the project starts with one translation missing.
        dir.write("app/locales/fr/app.mf2", "greeting = Bonjour\n");
        // The window creates the store as it starts; the tools only open it.
        (void)must(TranslationStore::open_default());
    }

    // The locales text is pasted in as a TOML array, so it must bring its own brackets and quotes.
    // An empty extra gives a project without build targets.
    void write_config(const std::string& name, std::string_view format, std::string_view locales,
                      std::string_view extra = "[[targets]]\nid = \"android\"\nformat = \"android_xml\"\n"
                                               "output = \"build/android\"\n") const {
        dir.write(name + "/tarvelin.toml",
                  fmt::format("version = 1\n[project]\nname = \"{}\"\nsource_format = \"{}\"\nsource_locale = "
                              "\"en\"\nlocales = {}\nsource_dir = \"locales\"\n{}",
                              name, format, locales, extra));
    }

    // The format is fixed here and not read from the configuration, so this suits projects written
    // as icu_v2.
    ProjectHandle handle(const std::string& name = "app") const {
        return {dir / name, dir / name / "tarvelin.toml", SourceFormat::Mf2};
    }

    ToolOutcome call(const ToolTarget& target, std::string_view name, std::string_view arguments = "{}") const {
        return execute_tool_for_target(
            target, {.id = "call-1", .name = std::string(name), .arguments = std::string(arguments)});
    }

    ToolOutcome call(std::string_view name, std::string_view arguments = "{}") const {
        return call(tool_target::Project{handle()}, name, arguments);
    }

    /// The message of a failed call.
    static std::string error_of(const ToolOutcome& outcome) {
        // An unexpected success is recorded but does not end the test, and its result is still
        // parsed below.
        EXPECT_FALSE(outcome.ok) << outcome.result;
        const Json result = must(parse_json(outcome.result));
        const std::optional<std::string_view> error = json_string(result, "error");
        return error ? std::string(*error) : "(no error)";
    }

    TempDir dir;
};

} // namespace tarvelin::test
