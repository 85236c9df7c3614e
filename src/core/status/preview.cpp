/*
 * Collects one message across all locales of a catalog and renders it for a chosen one. A key is
 * resolved in the source first, since its pattern supplies the variables and the hash against
 * which each translation is judged. Every entry shares ownership of the catalog, and rendering
 * resolves the key anew in the resource it is given.
 */
#include "core/status/preview.h"

#include "core/status/fingerprint.h"

namespace tarvelin {
namespace {

/// A message's value, else the attribute named after the key's last dot.
const Pattern* find_key(const LocaleResource& resource, std::string_view key) {
    // The whole key is tried first, so a message with id "a.b" wins over attribute b of message
    // "a".
    if (const Pattern* value = resource.find_pattern(MessageRef{std::string(key)}))
        return value;
    const std::size_t dot = key.rfind('.');
    if (dot == std::string_view::npos)
        return nullptr;
    // Splitting at the last dot lets the id hold dots: "menu.file.title" is attribute title of
    // "menu.file".
    return resource.find_pattern(MessageRef{std::string(key.substr(0, dot)), std::string(key.substr(dot + 1))});
}

PreviewLocaleState state_of(const Pattern* translation, std::uint64_t source_hash) {
    if (!translation)
        return PreviewLocaleState::Missing;
    // A translation that hashes like the source counts as untranslated, even where the same
    // wording is intended, as "OK" may be.
    if (is_blank_pattern(*translation) || hash_pattern(*translation) == source_hash)
        return PreviewLocaleState::Untranslated;
    return PreviewLocaleState::Translated;
}

} // namespace

PreviewValues MessagePreviewSnapshot::default_values() const {
    PreviewValues values;
    for (const MessageVariableSpec& variable : variables)
        values.emplace(variable.name, variable.default_value);
    return values;
}

std::optional<MessagePreviewSnapshot> build_message_preview(const std::shared_ptr<const ProjectCatalog>& catalog,
                                                            std::string_view key) {
    const LocaleResource* source = catalog->source_resource();
    const Pattern* pattern = source ? find_key(*source, key) : nullptr;
    if (!pattern)
        return std::nullopt;

    MessagePreviewSnapshot snapshot{
        std::string(key), source->locale.tag(), inspect_pattern_variables(*pattern, *source), {}};
    // The aliasing constructor points at the resource but shares the catalog's count, so no
    // resource is copied.
    snapshot.locales.push_back({source->locale.tag(), {catalog, source}, true, PreviewLocaleState::Source});
    const std::uint64_t source_hash = hash_pattern(*pattern);
    for (const LocaleResource& resource : catalog->locales) {
        // The source already stands first, so it is skipped here, by locale.
        if (resource.locale == source->locale)
            continue;
        const PreviewLocaleState state = state_of(find_key(resource, key), source_hash);
        snapshot.locales.push_back({resource.locale.tag(), {catalog, &resource}, false, state});
    }
    return snapshot;
}

std::optional<std::string> render_message_key(const LocaleResource& resource, std::string_view key,
                                              const PreviewValues& values) {
    const Pattern* pattern = find_key(resource, key);
    // A key that this resource lacks gives none; the source's text does not step in.
    return pattern ? std::optional(render_preview(*pattern, resource, values)) : std::nullopt;
}

} // namespace tarvelin
