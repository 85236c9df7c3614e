#pragma once

#include "core/emitters/target_output.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvelin {

/// The text with every character that is not an ASCII letter, an ASCII digit or in `also_allowed` replaced by one
/// `replacement`, however many bytes it takes.
std::string sanitize_identifier_key(std::string_view text, std::string_view also_allowed = {}, char replacement = '_');
/// The same, added to `out`.
void append_identifier_key(std::string& out, std::string_view text, std::string_view also_allowed = {},
                           char replacement = '_');

/// The same for identifiers that must start with a letter or "_": a leading digit gets "_" before it, another
/// first character is replaced, and an empty key becomes "_unnamed".
std::string to_identifier(std::string_view key, std::string_view also_allowed = {});

/// Whether the text is a C identifier as it stands: ASCII letters, digits and "_", not starting with a digit.
bool is_c_identifier(std::string_view text);

/// The identifiers given out within one scope.
class UsedIdentifiers {
public:
    enum class Case { Sensitive, Ignored };

    explicit UsedIdentifiers(Case comparison = Case::Sensitive) : comparison_(comparison) {}

    /// Takes `name` if it is free, else the first free one of `name_2`, `name_3` and so on.
    std::string deduplicate_identifier(std::string name);

private:
    Case comparison_;
    /// Each used name, with the suffix to try next for it.
    std::unordered_map<std::string, std::size_t> next_suffix_;
};

/// How a format makes names from keys.
struct NamingRules {
    /// What the format calls a name in warnings, such as "WiX String Id".
    std::string_view noun;
    std::string (*normalize)(std::string_view key);
    /// Names that are never given out as they are; they get "_" appended.
    bool (*is_reserved)(std::string_view name) = nullptr;
    UsedIdentifiers::Case comparison = UsedIdentifiers::Case::Sensitive;
    /// Whether a key that the target maps, as an import keeps the names its files had, is a name as it stands and
    /// is written so rather than normalized; null where every key is normalized.
    bool (*is_name)(std::string_view file_key) = nullptr;
};

/// A distinct name for every key of a target. Assigned once, so that a name means the same message in every locale.
class NameTable {
public:
    NameTable(const TargetOutput& output, const NamingRules& rules);
    /// The names of the build `before`, whose locales had the keys they have now, when it gave them; else made anew.
    /// Made one key after another, they took a writer of 40,000 keys longer than the rest of an edit's build.
    static std::shared_ptr<const NameTable> kept_or_made(const TargetOutput& output, const NamingRules& rules,
                                                         const TargetCompileResult* before);

    const std::string& name(const FlattenedEntry& entry) const { return names_[entry.key_index].given; }

    /// The entry's name, with a warning if it is not the one that the key asked for.
    const std::string& name_and_warn(const EntryContext& context) const;

private:
    struct Name {
        std::string wanted;
        std::string given;
    };

    std::string_view noun_;
    std::vector<Name> names_;
};

/// The text of the warning for a key whose name had to change.
std::string describe_rename(std::string_view key, std::string_view noun, std::string_view wanted,
                            std::string_view given);

} // namespace tarvelin
