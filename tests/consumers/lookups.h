#pragma once

#include "core/config/config.h"

#include <string>
#include <vector>

namespace tarvelin::test {

/// A request to a lookup program, one line of JSON, and the text that its answer must hold.
struct Lookup {
    std::string request;
    std::string answer;
};

/// Writes the awkward project in `format` and runs `command`, followed by the format's name, in the output folder. The
/// program reads one request a line and answers each with a JSON string on a line of its own; every answer is checked.
void expect_answers(SourceFormat syntax, TargetFormat format, std::vector<std::string> command,
                    const std::vector<Lookup>& lookups);

/// The awkward project's messages whose literal text is some format's syntax, looked up with `user` = "Ann": braces,
/// percent signs, and links and other marks. Every consumer that the writer can escape for shows them as written.
const std::vector<Lookup>& literal_syntax_texts();

/// What a message library shows for the awkward project, each request the JSON array [locale, key, values] with the
/// variable names of the sources.
const std::vector<Lookup>& formatted_texts();

} // namespace tarvelin::test
