#pragma once

#include "core/importers/reader.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin::test {

/// One file read by the reader of its format, as the loader would call it.
struct ReadFile {
    StemLocales stem;
    std::vector<CompilerDiagnostic> diagnostics;
    Result<ReaderOutcome> outcome = ReaderOutcome{};

    /// The messages of one locale; fails the test when the locale is absent.
    const MessageMap& messages(std::string_view locale) const;
    /// The notation of one message's value; "<none>" when it is absent.
    std::string text(std::string_view locale, std::string_view key) const;
};

ReadFile read_as(TargetFormat format, std::string_view text, std::optional<std::string> locale = "en",
                 std::string path = "messages.txt");
/// Reads one more file into the same stem.
void read_more(ReadFile& file, TargetFormat format, std::string_view text, std::optional<std::string> locale,
               std::string path);

} // namespace tarvelin::test
