#pragma once

#include "core/model/formats.h"

#include <string_view>

// A source file that both splices, the store's and the build's, are tried on: comments of the file and of entries, a
// plural, a plain message after a blank line and one after a comment of two lines, and a last line without its end.

namespace tarvelin::test {

constexpr std::string_view kMf2 = "### About the file.\n"
                                  "# Greets.\n"
                                  "hello = Hello {$name}\n"
                                  "bye = Goodbye\n"
                                  "count =\n"
                                  "    .input {$n :number}\n"
                                  "    .match $n\n"
                                  "    one {{One}}\n"
                                  "    * {{Many}}\n"
                                  "plain = Plain text\n"
                                  "\n"
                                  "# Two lines\n"
                                  "# of comment.\n"
                                  "title = Title\n"
                                  "last = Last";

constexpr std::string_view kFluent = "### About the file.\n"
                                     "# Greets.\n"
                                     "hello = Hello { $name }\n"
                                     "bye = Goodbye\n"
                                     "count = { $n ->\n"
                                     "    [one] One\n"
                                     "   *[other] Many\n"
                                     "}\n"
                                     "-brand = Brand\n"
                                     "    .gender = neuter\n"
                                     "plain = Plain text\n"
                                     "    .title = Attribute\n"
                                     "\n"
                                     "# Two lines\n"
                                     "# of comment.\n"
                                     "title = Title { -brand }\n"
                                     "last = Last\n";

inline std::string_view splice_fixture(SourceFormat format) {
    return format == SourceFormat::Fluent ? kFluent : kMf2;
}

} // namespace tarvelin::test
