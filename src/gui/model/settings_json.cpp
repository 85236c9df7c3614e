/*
 * Turns the user's settings into JSON text and back. Writing goes through the `encode` overloads,
 * which build values from the inside out and use null for what is to be left out. Reading goes
 * through `Decoder`, which fills a fresh `GuiSettings` and gives up at the first misfit. The
 * top-level members of both directions come from `TARVELIN_SETTINGS`, but nested records are
 * spelled out by hand, so a key changed in an `encode` must change in the matching `decode` too. A
 * required key that is missing makes the whole text unreadable, not just its record.
 */
#include "gui/model/settings_json.h"

#include "base/json.h"
#include "base/overloaded.h"
#include "base/text.h"
#include "base/utf8.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>

namespace tarvelin {
namespace {

// Each `encode` gives null for what is absent or cannot be written, and `record` and lists leave nulls out.

Json record(std::initializer_list<std::pair<std::string_view, Json>> members) {
    JsonObject object;
    for (const auto& [key, value] : members) {
        if (!value.is_null())
            object.emplace(key, value);
    }
    return object;
}

Json encode(const std::string& text) {
    return is_valid_utf8(text) ? Json(text) : Json();
}

Json encode(const Path& path) {
    return encode(path.native());
}

// NaN and infinity have no JSON form and become null before any text is made, so the dereference
// sees only the text of a finite number. The shortest text of 0.1f is "0.1", which is written as
// 0.1 and reads back as the same float.
Json encode(float number) {
    // Through its shortest text: widening 0.1f directly would write 0.10000000149011612.
    return std::isfinite(number) ? Json(*parse_number<double>(fmt::format("{}", number))) : Json();
}

Json encode(const SavedWindowBounds& bounds) {
    // All or nothing: `decode` requires x, y, width and height. If only a NaN width were dropped,
    // the remaining object would fail to decode and take the rest of the settings with it.
    if (!bounds.is_finite())
        return {};
    return record({{"x", encode(bounds.x)},
                   {"y", encode(bounds.y)},
                   {"width", encode(bounds.width)},
                   {"height", encode(bounds.height)},
                   {"maximized", bounds.maximized}});
}

// Declared ahead of the templates below, which call `encode` on what they hold. A template finds
// only the overloads declared before it, because argument-dependent lookup does not reach into an
// unnamed namespace. A new type kept in a vector or an optional needs its declaration up here as
// well.
Json encode(const SavedActiveDocument& document);
Json encode(const SavedProjectSession& project);

Json encode(const OutsideFolder& folder) {
    JsonObject object{{"folder", encode(folder.folder)}, {"access", folder.access == Access::Write ? "write" : "read"}};
    // The two numbers are written together or not at all: the reader looks for "inode" alone and
    // then demands "device".
    if (folder.identity) {
        object.emplace("device", folder.identity->device);
        object.emplace("inode", folder.identity->inode);
    }
    return object;
}

Json encode(const OutsideFolderAnswers& answers);

template <class T>
Json encode(const std::optional<T>& value) {
    // None becomes null, so `record` omits the member and `defaulted` later leaves the field as it
    // was constructed.
    return value ? encode(*value) : Json();
}

template <class T>
Json encode(const std::vector<T>& items) {
    JsonArray array;
    // An item that cannot be written is dropped and the others keep their order: of three projects
    // whose second has a root that is not UTF-8, the first and third are written. An empty list
    // gives [], not null, so its member is still written.
    for (const T& item : items) {
        if (Json value = encode(item); !value.is_null())
            array.push_back(std::move(value));
    }
    return array;
}

template <class T>
Json encode_unless_empty(const T& value) {
    return value.empty() ? Json() : encode(value);
}

Json encode(const SavedActiveDocument& document) {
    return std::visit(Overloaded{[](const SavedSummaryDocument&) {
                                     return record({{"kind", "project_summary"}});
                                 },
                                 [](const SavedSourceDocument& source) {
                                     // Checked before the record is built, since `record` would
                                     // drop the null path and leave {"kind": "source"}, which the
                                     // reader refuses. It is `Json()` rather than {} because a
                                     // lambda's return type cannot be deduced from braces.
                                     if (!is_valid_utf8(source.path.native()))
                                         return Json();
                                     return record({{"kind", "source"}, {"path", encode(source.path)}});
                                 },
                                 [](const SavedOutputDocument& output) {
                                     if (!is_valid_utf8(output.relative_path.native()))
                                         return Json();
                                     return record({{"kind", "output"},
                                                    {"target_id", encode(output.target_id)},
                                                    {"relative_path", encode(output.relative_path)}});
                                 }},
                      document);
}

Json encode(const SavedProjectSession& project) {
    // The root is what a saved project is found by and is required on reading, so without it the
    // whole project becomes null and the list of open projects skips it.
    if (!is_valid_utf8(project.root_dir.native()))
        return {};
    return record({{"root_dir", encode(project.root_dir)},
                   {"active_doc", encode(project.active_doc)},
                   {"ai_draft_prompt", encode_unless_empty(project.ai_draft_prompt)}});
}

Json encode(const SavedLayoutState& layout) {
    // These members are read with `defaulted`, so a width that is not finite can be left out by
    // itself without harm to its neighbours.
    return record({{"show_diagnostics", layout.show_diagnostics},
                   {"show_ai_chat", layout.show_ai_chat},
                   {"left_sidebar_width", encode(layout.left_sidebar_width)},
                   {"ai_panel_width", encode(layout.ai_panel_width)},
                   {"diagnostics_height", encode(layout.diagnostics_height)},
                   {"window_bounds", encode(layout.window_bounds)}});
}

Json encode(const SavedWorkspaceSession& session) {
    return record({{"open_workspaces", encode_unless_empty(session.open_workspaces)},
                   {"open_projects", encode(session.open_projects)},
                   {"active_project", encode(session.active_project)},
                   {"no_project_ai_draft", encode_unless_empty(session.no_project_ai_draft)}});
}

/// A member of the file, as its row says: an enumerator by its name, anything else by its type.
template <class T>
Json encode_setting(const T& value, const SettingRecord& setting) {
    if constexpr (std::is_enum_v<T>) {
        // The enumerator's number is its position in `range`, and `Decoder::enumerator` turns the
        // position back into the number. The enumerators must therefore count up from 0 without
        // gaps, in the order of the names; reordering either side alone changes the meaning of
        // files already saved.
        return Json(setting.range[static_cast<std::size_t>(value)]);
    } else if constexpr (std::is_same_v<T, bool>) {
        return value;
    } else {
        // Only types that have `empty()` can be left out this way. For others, such as a float,
        // `UnlessEmpty` has no effect and the test is not even compiled.
        if constexpr (requires { value.empty(); }) {
            if (setting.kept == SettingKept::UnlessEmpty && value.empty())
                return {};
        }
        return encode(value);
    }
}

Json encode(const OutsideFolderAnswers& answers) {
    return record({{"project", encode(answers.project)},
                   {"allowed", encode(answers.allowed)},
                   {"refused", encode(answers.refused)}});
}

/// Fills records from JSON. Like the accessors it calls, it throws at the first value that does not fit.
struct Decoder {
    template <class T>
    static void required(const Json& record, std::string_view key, T& field) {
        // Throws if the record is not an object or lacks the key. The overloads of `decode` may
        // call one another in any order here, since bodies inside a class see all its members.
        decode(record.as_object().at(key), field);
    }

    template <class T>
    static void defaulted(const Json& record, std::string_view key, T& field) {
        // Only absence is forgiven. A member that is present with the wrong type still throws, so
        // a text in "show_ai_chat" fails the whole read.
        if (record.as_object().contains(key))
            required(record, key, field);
    }

    template <class Enum, class Table, class Name = std::identity>
    static Enum enumerator(std::string_view name, const Table& table, Name name_of = {}) {
        // The position found is the enumerator's value: the third name in the table gives
        // enumerator 2. An unknown name throws rather than falling back to the first.
        const auto found = std::ranges::find(table, name, name_of);
        if (found == table.end())
            throw std::invalid_argument("unknown name");
        return static_cast<Enum>(found - table.begin());
    }

    static void decode(const Json& json, bool& flag) { flag = json.as_bool(); }
    static void decode(const Json& json, float& number) { number = json.to_number<float>(); }
    static void decode(const Json& json, std::string& text) { text = std::string_view(json.as_string()); }
    static void decode(const Json& json, Path& path) { path = std::string_view(json.as_string()); }

    template <class T>
    static void decode(const Json& json, std::optional<T>& value) {
        // Null leaves the field untouched; it does not reset a value that is already there.
        if (!json.is_null())
            decode(json, value.emplace());
    }

    template <class T>
    static void decode(const Json& json, std::vector<T>& items) {
        // Items are added after what the vector already holds, so the caller passes a fresh one.
        for (const Json& item : json.as_array())
            decode(item, items.emplace_back());
    }

    /// The name an enumerator is written by. A palette was also written as {"nord": null}.
    static std::string_view name_in(const Json& json, ThemePalette) {
        // The second parameter only selects this overload by type; its value is not used. An
        // object counts as a name only with a single member whose value is null, so {"nord": null}
        // gives "nord" while {"nord": 1} reaches `as_string` and throws. The view points into
        // `json`, which must outlive it.
        const JsonObject* object = json.if_object();
        const bool keyed = object && object->size() == 1 && object->begin()->value().is_null();
        return keyed ? std::string_view(object->begin()->key()) : std::string_view(json.as_string());
    }

    template <class Enum>
    static std::string_view name_in(const Json& json, Enum) {
        return json.as_string();
    }

    template <class T>
    static void setting(const Json& json, const SettingRecord& record, T& field) {
        if (!json.as_object().contains(record.name))
            return;
        const Json& value = json.as_object().at(record.name);
        // The current value of `field` is passed to `name_in` just for its type, which picks the
        // reader of the older palette form.
        if constexpr (std::is_enum_v<T>)
            field = enumerator<T>(name_in(value, field), record.range);
        else
            decode(value, field);
    }

    static void decode(const Json& json, SavedWindowBounds& bounds) {
        required(json, "x", bounds.x);
        required(json, "y", bounds.y);
        required(json, "width", bounds.width);
        required(json, "height", bounds.height);
        defaulted(json, "maximized", bounds.maximized);
    }

    static void decode(const Json& json, SavedLayoutState& layout) {
        defaulted(json, "show_diagnostics", layout.show_diagnostics);
        defaulted(json, "show_ai_chat", layout.show_ai_chat);
        defaulted(json, "left_sidebar_width", layout.left_sidebar_width);
        defaulted(json, "ai_panel_width", layout.ai_panel_width);
        defaulted(json, "diagnostics_height", layout.diagnostics_height);
        defaulted(json, "window_bounds", layout.window_bounds);
    }

    static void decode(const Json& json, SavedActiveDocument& document) {
        std::string kind;
        required(json, "kind", kind);
        // The alternative is put in place first and then filled. For "project_summary" nothing is
        // assigned, so the document stays as the caller constructed it.
        if (kind == "source") {
            required(json, "path", document.emplace<SavedSourceDocument>().path);
        } else if (kind == "output") {
            auto& output = document.emplace<SavedOutputDocument>();
            required(json, "target_id", output.target_id);
            required(json, "relative_path", output.relative_path);
        } else if (kind != "project_summary") {
            throw std::invalid_argument("unknown kind");
        }
    }

    static void decode(const Json& json, SavedProjectSession& project) {
        required(json, "root_dir", project.root_dir);
        defaulted(json, "active_doc", project.active_doc);
        defaulted(json, "ai_draft_prompt", project.ai_draft_prompt);
    }

    static void decode(const Json& json, SavedWorkspaceSession& session) {
        defaulted(json, "open_workspaces", session.open_workspaces);
        defaulted(json, "open_projects", session.open_projects);
        defaulted(json, "active_project", session.active_project);
        defaulted(json, "no_project_ai_draft", session.no_project_ai_draft);
    }

    /// An answer of the older form, a bare path that was resolved again at each save, is dropped: its folder is asked
    /// about again.
    static void decode(const Json& json, std::vector<OutsideFolder>& folders) {
        // This overload is not a template, so it wins over the general one for vectors, which
        // would throw at the bare paths.
        for (const Json& item : json.as_array()) {
            if (!item.is_object())
                continue;
            OutsideFolder& folder = folders.emplace_back();
            required(item, "folder", folder.folder);
            // Any text other than "write" gives the narrower access; a missing or non-text value
            // throws.
            folder.access = item.as_object().at("access").as_string() == "write" ? Access::Write : Access::Read;
            // Answers without an identity are accepted, but an "inode" without its "device"
            // throws.
            if (item.as_object().contains("inode"))
                folder.identity = FileIdentity{item.as_object().at("device").to_number<std::uint64_t>(),
                                               item.as_object().at("inode").to_number<std::uint64_t>()};
        }
    }

    static void decode(const Json& json, OutsideFolderAnswers& answers) {
        required(json, "project", answers.project);
        defaulted(json, "allowed", answers.allowed);
        defaulted(json, "refused", answers.refused);
    }

    static void decode(const Json& json, GuiSettings& settings) {
// `#member` makes the member's name a string, by which `setting_record` gives the row with the key
// and range to read it by. The macro's other arguments are not needed here.
#define TARVELIN_READ_SETTING(type, member, ...) setting(json, setting_record(#member), settings.member);
        TARVELIN_SETTINGS(TARVELIN_READ_SETTING)
#undef TARVELIN_READ_SETTING
    }
};

} // namespace

std::string settings_to_json(const GuiSettings& settings) {
// Each row becomes one key and value pair in the braces handed to `record`, so settings that
// encode to null disappear there.
#define TARVELIN_WRITE_SETTING(type, member, ...)                                                                      \
    {setting_record(#member).name, encode_setting(settings.member, setting_record(#member))},
    return to_pretty_json(record({TARVELIN_SETTINGS(TARVELIN_WRITE_SETTING)}));
#undef TARVELIN_WRITE_SETTING
}

std::optional<GuiSettings> settings_from_json(std::string_view text) {
    const Result<Json> json = parse_outside_json(text);
    if (!json)
        return std::nullopt;
    try {
        // Filled locally and returned only once all of it has decoded, so a half-read result does
        // not get out. A text such as [] parses, but throws at `as_object` and gives none as well.
        GuiSettings settings;
        Decoder::decode(*json, settings);
        return settings;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace tarvelin
