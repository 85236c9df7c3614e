#include "core/compile/parsed_ahead.h"

#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace tarvelin {
namespace {

/// A file's parse, with what it was made of.
struct ParsedAhead {
    SourceFormat format;
    Path path;
    std::string locale;
    std::string text;
    ParsedSourceFile parsed;
};

/// As many as the files of a burst of edits that a build may read at once; each is a locale's file whole.
constexpr std::size_t kKept = 4;

struct Kept {
    std::mutex mutex;
    std::deque<std::shared_ptr<ParsedAhead>> parses;
    std::atomic<std::size_t> taken = 0;
};

Kept& kept() {
    // Never destroyed: a build on a pool thread may still ask while the program exits.
    static Kept& instance = *new Kept;
    return instance;
}

} // namespace

void keep_parsed_ahead(SourceFormat format, Path path, std::string locale, std::string text, ParsedSourceFile parsed) {
    auto made = std::make_shared<ParsedAhead>(
        ParsedAhead{format, std::move(path), std::move(locale), std::move(text), std::move(parsed)});
    std::shared_ptr<ParsedAhead> replaced;
    std::shared_ptr<ParsedAhead> oldest;
    {
        Kept& all = kept();
        const std::scoped_lock lock(all.mutex);
        const auto same = std::ranges::find(all.parses, made->path, &ParsedAhead::path);
        if (same != all.parses.end()) {
            replaced = std::move(*same);
            all.parses.erase(same);
        }
        all.parses.push_back(std::move(made));
        if (all.parses.size() > kKept) {
            oldest = std::move(all.parses.front());
            all.parses.pop_front();
        }
    }
    // A locale's parse takes long to free, and whoever keeps one does not wait for that.
    let_go_later(std::move(replaced));
    let_go_later(std::move(oldest));
}

std::optional<ParsedSourceFile> take_parsed_ahead(SourceFormat format, const Path& path, std::string_view locale,
                                                  std::string_view text) {
    std::shared_ptr<ParsedAhead> found;
    {
        Kept& all = kept();
        const std::scoped_lock lock(all.mutex);
        const auto at = std::ranges::find(all.parses, path, &ParsedAhead::path);
        if (at == all.parses.end())
            return std::nullopt;
        found = std::move(*at);
        all.parses.erase(at);
    }
    if (found->format != format || found->locale != locale || found->text != text) {
        let_go_later(std::move(found));
        return std::nullopt;
    }
    ++kept().taken;
    ParsedSourceFile parsed = std::move(found->parsed);
    let_go_later(std::move(found));
    return parsed;
}

void forget_parsed_ahead() {
    std::deque<std::shared_ptr<ParsedAhead>> gone;
    {
        Kept& all = kept();
        const std::scoped_lock lock(all.mutex);
        gone.swap(all.parses);
    }
    for (std::shared_ptr<ParsedAhead>& parse : gone)
        let_go_later(std::move(parse));
}

std::size_t parsed_ahead_held() {
    Kept& all = kept();
    const std::scoped_lock lock(all.mutex);
    return all.parses.size();
}

std::size_t parsed_ahead_taken() {
    return kept().taken;
}

} // namespace tarvelin
