#pragma once

#include "base/ordered_map.h"
#include "core/importers/reader.h"

#include <string>
#include <string_view>

namespace tarvelin {

/// The resources of the locale texts a file names again and again (an XLIFF unit's two languages, a catalog's
/// localizations), each resolved once. A new locale moves the stem's resources, so the cache then starts afresh.
class LocaleCache {
public:
    explicit LocaleCache(ReaderContext& context) : context_(context) {}

    /// What `get_or_create_locale` gives for the text.
    LocaleResource* get(std::string_view locale) {
        if (context_.stem().resources().size() != known_locales_)
            forget();
        if (LocaleResource** cached = find_value(resources_, locale))
            return *cached;
        LocaleResource* resource = context_.get_or_create_locale(locale);
        if (context_.stem().resources().size() != known_locales_)
            forget();
        resources_.emplace(std::string(locale), resource);
        return resource;
    }

private:
    void forget() {
        resources_.clear();
        known_locales_ = context_.stem().resources().size();
    }

    ReaderContext& context_;
    StringMap<LocaleResource*> resources_;
    std::size_t known_locales_ = 0;
};

} // namespace tarvelin
