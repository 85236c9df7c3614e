/*
 * Translates between TOML text and the project and workspace configurations. Reading parses the
 * whole document, opens a `TomlRecord` on its root and lets the `read_toml` overloads, chosen by
 * field type, descend into the tables and fill their targets in place; the first error ends the
 * read. Writing sends values to a `TomlWriter` in file order, since a key belongs to the last
 * table header before it. `ProjectForm` decides which project keys must be present and whether
 * empty lists are written. Version numbers, locale tags and duplicate target ids are not checked
 * here.
 */
#include "core/config/manifest_format.h"

#include "base/utf8.h"
#include "core/config/toml_record.h"
#include "core/config/toml_writer.h"

#include <fmt/format.h>

#include <map>
#include <type_traits>

namespace tarvelin {
namespace {

/// The `[project]` table being read, and which of its forms is wanted.
struct ProjectTable {
    // A reference into the caller's draft, so what is read lands there directly and the draft has
    // to outlive this.
    ProjectConfigDraft& project;
    ProjectForm form;
};

template <class Enum>
Result<> read_enum(const TomlValue& value, Enum& out, const std::vector<std::string_view>& names) {
    TRY_ASSIGN(const std::size_t index, read_toml_choice(value, names));
    // The index in `names` becomes the enumerator's value, so the names must stand in the enum's
    // order, counting from 0: `plurals_xml` is at index 1, which is `PluralsXml`.
    out = static_cast<Enum>(index);
    return {};
}

template <class Info>
std::vector<std::string_view> names_of(std::span<const Info> formats) {
    std::vector<std::string_view> names;
    for (const Info& format : formats)
        names.push_back(format.name);
    return names;
}

Result<> read_toml(const TomlValue& value, ProjectTable& table) {
    const bool complete = table.form == ProjectForm::Complete;
    ProjectConfigDraft& project = table.project;
    TRY_ASSIGN(TomlRecord record, TomlRecord::open(value, complete ? "ProjectConfig" : "ProjectConfigDraft", 7));
    // The name and the source locale are demanded only in the complete form; a draft keeps its
    // defaults where they are absent. The source format may be absent in both, as `with_defaults`
    // later turns an unset one into MF2.
    TRY(record.read("name", project.name, complete));
    TRY(record.optional("source_format", project.source_format));
    TRY(record.read("source_locale", project.source_locale, complete));
    TRY(record.optional("locales", project.locales));
    TRY(record.optional("source_dir", project.source_dir));
    TRY(record.optional("include", project.include));
    return record.optional("strict", project.strict);
}

Result<std::string> path_text(const Path& path) {
    // A POSIX path may hold bytes that are not UTF-8, which TOML text cannot, so such a path fails
    // the write rather than being altered.
    if (!is_valid_utf8(path.native()))
        return fail(TarvelinError::config_serialize("path contains invalid UTF-8 characters"));
    return path.native();
}

Result<> write_project(TomlWriter& toml, const ProjectConfigDraft& project, ProjectForm form) {
    const auto write_list = [&](std::string_view key, const std::vector<std::string>& items) {
        // The complete form shows empty lists too. A draft omits them, and reading it back gives
        // the same empty list by default.
        if (form == ProjectForm::Complete || !items.empty())
            toml.strings(key, items);
    };
    TRY_ASSIGN(const std::string source_dir, path_text(project.source_dir));
    toml.table("project");
    toml.string("name", project.name);
    if (project.source_format)
        toml.string("source_format", format_info(*project.source_format).name);
    if (project.source_locale)
        toml.string("source_locale", *project.source_locale);
    write_list("locales", project.locales);
    toml.string("source_dir", source_dir);
    write_list("include", project.include);
    toml.boolean("strict", project.strict);
    return {};
}

Result<> write_target(TomlWriter& toml, const TargetConfig& target) {
    TRY_ASSIGN(const std::string output, path_text(target.output));
    // The plain keys come before the subtables, because a key after a subtable's header would
    // belong to that subtable. Each subtable attaches to the latest `[[targets]]` entry, so all
    // parts of one target are written before the next begins.
    toml.array_table("targets");
    toml.string("id", target.id);
    toml.string("format", format_info(target.format).name);
    toml.string("output", output);
    toml.string("plural_style", plural_style_name(target.plural_style));
    toml.boolean("include_comments", target.include_comments);
    // Written only where set, so that every other target's table stays as it was.
    if (target.namespaces)
        toml.boolean("namespaces", target.namespaces);
    if (!target.keys.empty()) {
        toml.table_in("targets", "keys");
        for (const auto& [key, file_key] : target.keys)
            toml.string(key, file_key);
    }
    // This map is two levels deep, so each message key gets a table of its own: passing variable
    // `0` of message `cart` as `count` becomes the entry `0` with the value `count` in the table
    // for `cart`.
    for (const auto& [key, variables] : target.variables) {
        toml.table_in("targets", "variables", key);
        for (const auto& [variable, name] : variables)
            toml.string(variable, name);
    }
    if (!target.conversions.empty()) {
        toml.table_in("targets", "conversions");
        for (const auto& [key, conversions] : target.conversions)
            toml.string(key, conversions);
    }
    if (!target.numbers.empty()) {
        toml.table_in("targets", "numbers");
        for (const auto& [key, number] : target.numbers)
            toml.integer(key, number);
    }
    return {};
}

} // namespace

// These are static, not in the anonymous namespace, so that `TomlRecord` finds them beside the types they read.

static Result<> read_toml(const TomlValue& value, SourceFormat& format) {
    return read_enum(value, format, names_of(source_formats()));
}

static Result<> read_toml(const TomlValue& value, TargetFormat& format) {
    return read_enum(value, format, names_of(target_formats()));
}

static Result<> read_toml(const TomlValue& value, AndroidPluralStyle& style) {
    return read_enum(value, style,
                     {plural_style_name(AndroidPluralStyle::Icu), plural_style_name(AndroidPluralStyle::PluralsXml)});
}

/// A table of strings or numbers, or of tables of strings.
template <class Value>
static Result<> read_toml(const TomlValue& value, std::map<std::string, Value>& entries) {
    const toml::table* table = value.node.as_table();
    if (!table)
        return fail(value.wrong_type(std::is_same_v<Value, std::string> ? "a table of strings"
                                     : std::is_arithmetic_v<Value>      ? "a table of numbers"
                                                                        : "a table of tables of strings"));
    // Nested maps come back through this same template, one level down. The path grows with each
    // step, from `keys` to `keys.greeting`, so that an error can name the entry it concerns.
    for (const auto& [key, node] : *table)
        TRY(read_toml(TomlValue{value.source, node, fmt::format("{}.{}", value.key_path, key.str())},
                      entries[std::string(key.str())]));
    return {};
}

static Result<> read_toml(const TomlValue& value, TargetConfig& target) {
    TRY_ASSIGN(TomlRecord record, TomlRecord::open(value, "TargetConfig", 5));
    // Without any one of these three the read fails; the fields after them keep the defaults of
    // `TargetConfig` when absent.
    TRY(record.required("id", target.id));
    TRY(record.required("format", target.format));
    TRY(record.required("output", target.output));
    TRY(record.optional("plural_style", target.plural_style));
    TRY(record.optional("include_comments", target.include_comments));
    // Only by name: a record written as an array of its values has always had further values ignored.
    if (!value.node.is_table())
        return {};
    TRY(record.optional("namespaces", target.namespaces));
    TRY(record.optional("variables", target.variables));
    TRY(record.optional("keys", target.keys));
    TRY(record.optional("conversions", target.conversions));
    return record.optional("numbers", target.numbers);
}

static Result<> read_toml(const TomlValue& value, WorkspaceTable& workspace) {
    TRY_ASSIGN(TomlRecord record, TomlRecord::open(value, "WorkspaceTable", 2));
    TRY(record.optional("name", workspace.name));
    // A workspace may go without a name, but not without `members`.
    return record.required("members", workspace.members);
}

Result<TarvelinConfigDraft> read_project_toml(std::string_view text, const Path& path, ProjectForm form) {
    const TomlSource source{text, path};
    TRY_ASSIGN(const toml::table document, source.parse());
    TRY_ASSIGN(TomlRecord record, TomlRecord::open({source, document}, "TarvelinConfig", 3));
    TarvelinConfigDraft draft;
    ProjectTable project{draft.project, form};
    // An absent version keeps `kConfigVersion`. Another number is accepted here and refused only
    // by `normalize_and_validate`, so a draft can still hold it.
    TRY(record.optional("version", draft.version));
    TRY(record.required("project", project));
    TRY(record.optional("targets", draft.targets));
    return draft;
}

Result<std::string> write_project_toml(const TarvelinConfigDraft& draft, ProjectForm form) {
    TomlWriter toml;
    toml.integer("version", draft.version);
    // With no targets there is no `[[targets]]` entry to write, so the key appears as an empty
    // array. It has to precede `[project]`, whose header would otherwise claim it.
    if (draft.targets.empty())
        toml.strings("targets", {});
    TRY(write_project(toml, draft.project, form));
    for (const TargetConfig& target : draft.targets)
        TRY(write_target(toml, target));
    return std::move(toml).finish();
}

Result<WorkspaceConfig> read_workspace_toml(std::string_view text, const Path& path) {
    const TomlSource source{text, path};
    TRY_ASSIGN(const toml::table document, source.parse());
    // Tested before the record is opened, so that a file with both tables gets this message rather
    // than a complaint about one of them.
    if (document.contains("workspace") && document.contains("project"))
        return fail(TarvelinError::invalid_config("tarvelin.toml cannot define both [workspace] and [project]"));
    TRY_ASSIGN(TomlRecord record, TomlRecord::open({source, document}, "WorkspaceConfig", 2));
    WorkspaceConfig config;
    TRY(record.optional("version", config.version));
    TRY(record.required("workspace", config.workspace));
    return config;
}

Result<std::string> write_workspace_toml(const WorkspaceConfig& config) {
    std::vector<std::string> members;
    // Every path is converted before the writer starts, and the first that is not UTF-8 fails the
    // call.
    for (const Path& member : config.workspace.members) {
        TRY_ASSIGN(members.emplace_back(), path_text(member));
    }
    TomlWriter toml;
    toml.integer("version", config.version);
    toml.table("workspace");
    if (config.workspace.name)
        toml.string("name", *config.workspace.name);
    toml.strings("members", members);
    return std::move(toml).finish();
}

Result<bool> defines_workspace(std::string_view text, const Path& path) {
    TRY_ASSIGN(const toml::table document, TomlSource{text, path}.parse());
    // Looks only for a top-level key of that name, whatever its value. Text that does not parse
    // gives an error, not false.
    return document.contains("workspace");
}

} // namespace tarvelin
