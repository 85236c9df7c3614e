#pragma once

#include "core/config/config.h"
#include "core/model/ir.h"

#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarvelin {

/// The Fluent ids of the keys that are neither an identifier nor `identifier.attribute`. Assigned over all of a
/// project's locales at once, so that an id means the same message in each.
class FluentIds {
public:
    /// Earlier resources get first choice, so the source locale's come first.
    explicit FluentIds(std::span<const LocaleResource* const> resources);

    /// Null for a key that needs no other id.
    const std::string* find(const std::string& key) const;

    /// The key that a project reading the `.ftl` written with these ids holds the message by: a `group.name` that
    /// becomes an attribute keeps it, any other key takes its entry's id.
    const std::string& project_key(const MessageEntry& message) const;

private:
    std::unordered_map<std::string, std::string> ids_;
};

/// One locale as a `.ftl` file. With `foreign_ids` the messages are taken to come from another syntax: dotted keys
/// become attributes, and text, names and keys are made valid Fluent; with `for_reading` too, their plurals name every
/// category of the locale, as a reader of the output needs, rather than the keys of the source. The entries are
/// printed side by side in runs of `entries_a_run`; the text and the warnings are the same for any run's length.
std::string serialize_locale_ftl(const LocaleResource& resource, const TargetConfig& target,
                                 const FluentIds* foreign_ids, std::vector<CompilerDiagnostic>& diagnostics,
                                 bool for_reading = false, std::size_t entries_a_run = 1024);

} // namespace tarvelin
