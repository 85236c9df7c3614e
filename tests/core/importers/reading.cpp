/*
 * Runs a format's import reader on a text held in memory and lets tests look up what it read.
 * Locales, diagnostics and the outcome gather in one `ReadFile`.
 */
#include "reading.h"

#include "core/model/language_id.h"
#include "pattern_notation.h"

#include <gtest/gtest.h>

namespace tarvelin::test {

const MessageMap& ReadFile::messages(std::string_view locale) const {
    // Static, so that the reference returned after a failed lookup stays valid; the failure is
    // recorded, but the test goes on.
    static const MessageMap empty;
    auto id = parse_langid(locale);
    const auto* resource = id ? find_value(stem.resources(), *id) : nullptr;
    if (!resource) {
        ADD_FAILURE() << "no locale " << locale;
        return empty;
    }
    return resource->messages;
}

std::string ReadFile::text(std::string_view locale, std::string_view key) const {
    const auto* message = find_value(messages(locale), std::string(key));
    if (!message || !message->value)
        return "<none>";
    return notation(*message->value);
}

ReadFile read_as(TargetFormat format, std::string_view text, std::optional<std::string> locale, std::string path) {
    ReadFile file;
    read_more(file, format, text, std::move(locale), std::move(path));
    return file;
}

void read_more(ReadFile& file, TargetFormat format, std::string_view text, std::optional<std::string> locale,
               std::string path) {
    // The reader puts its messages and diagnostics into the file's own members, so a second call
    // adds to them, while `outcome` holds just the latest result.
    ReaderContext context(path, text, std::move(locale), format, SourceFormat::Mf2, file.stem, file.diagnostics);
    file.outcome = import_reader(format).read(context);
}

} // namespace tarvelin::test
