/*
 * Holds the shared round trip of the lookup tests and the texts they expect. expect_answers
 * compiles the awkward project into a temporary folder, runs the consumer there with all requests
 * on its input, and compares its answers line by line. The tables are function-local statics,
 * built on first use and returned by reference, so a test that needs more entries must copy them.
 */
#include "lookups.h"

#include "base/json.h"
#include "base/text.h"
#include "support/process.h"
#include "support/projects/awkward_project.h"
#include "support/results.h"

#include <fmt/format.h>

namespace tarvelin::test {

// The command is taken by value because the format's name is added to it, so a caller can pass one
// list for several formats. A failed ASSERT returns from this function only, and the caller goes
// on with its next format.
void expect_answers(SourceFormat syntax, TargetFormat format, std::vector<std::string> command,
                    const std::vector<Lookup>& lookups) {
    const std::string name(format_info(format).name);
    SCOPED_TRACE(fmt::format("{} from {}", name, format_info(syntax).name));
    const TempDir folder;
    compile(awkward_catalog(syntax), format).write_to(folder);
    command.push_back(name);

    std::string requests;
    // A newline ends a request, so a request must not hold one itself.
    for (const Lookup& lookup : lookups)
        requests += lookup.request + "\n";
    const std::string output = output_of(command, {.folder = folder.path(), .input = requests});

    const std::vector<std::string_view> answers = split_lines(output);
    // An answer's own line breaks are escaped in its JSON string, so "first\nsecond" is still one
    // line and the counts can be compared. Without this check a short output would be read past
    // its end.
    ASSERT_EQ(answers.size(), lookups.size());
    for (std::size_t i = 0; i < lookups.size(); ++i)
        EXPECT_EQ(std::string_view(must(parse_json(answers[i])).as_string()), lookups[i].answer) << lookups[i].request;
}

const std::vector<Lookup>& formatted_texts() {
    // These requests give the count only among the values. 22 and 5 tell two Polish forms apart,
    // "pliki" and "plików", and the gender "robot" matches no variant, so it shows the default
    // "They liked it".
    static const std::vector<Lookup> texts = {
        {R"(["en", "quotes"])", "It's \"quoted\" & <b>bold</b>"},
        {R"(["en", "braces"])", "Use {} and {fun} or a \\"},
        {R"(["en", "percent"])", "50% off, 20% on"},
        {R"(["en", "symbols"])", "Home | Shop #1 a@b.com"},
        {R"(["en", "emoji"])", "Done 🎉 żółć"},
        {R"(["en", "control"])", "back\bspace"},
        {R"(["en", "lines"])", "first\nsecond"},
        {R"(["en", "spaces"])", " a  b "},
        {R"(["en", "a.b"])", "dot"},
        {R"(["en", "files", {"count": 1}])", "1 file (#1)"},
        {R"(["en", "files", {"count": 7}])", "7 files, 100% done"},
        {R"(["en", "inbox", {"count": 0, "user": "Ann"}])", "Ann has no mail"},
        {R"(["en", "inbox", {"count": 1, "user": "Ann"}])", "Ann has 1 mail"},
        {R"(["pl", "files", {"count": 22}])", "22 pliki"},
        {R"(["pl", "files", {"count": 5}])", "5 plików"},
        {R"(["pl", "inbox", {"count": 3, "user": "Ann"}])", "Ann ma 3 listy"},
        {R"(["en", "liked", {"gender": "female"}])", "She liked it"},
        {R"(["en", "liked", {"gender": "robot"}])", "They liked it"},
        {R"(["de", "sent", {"user": "Ann", "what": "Tee"}])", "Tee von Ann"},
    };
    // Joined once, after the list above exists: statics in a function are set up in the order in
    // which control reaches them.
    static const std::vector<Lookup> with_syntax = [] {
        std::vector<Lookup> all = texts;
        all.insert(all.end(), literal_syntax_texts().begin(), literal_syntax_texts().end());
        return all;
    }();
    return with_syntax;
}

const std::vector<Lookup>& literal_syntax_texts() {
    // Raw string literals leave the quotes of the JSON as they are. The answers are ordinary text
    // in which no mark may be changed, such as "%%" staying two signs.
    static const std::vector<Lookup> texts = {
        {R"(["en", "curly", {"user": "Ann"}])", "Ann: {{user} {user} {0} '{x}'"},
        {R"(["en", "percents", {"user": "Ann"}])", "Ann: %{user} %<user>s %% %s %1$s %1 %n"},
        {R"(["en", "marks", {"user": "Ann"}])",
         "Ann: @:continue @.lower:continue $t(continue) [Enter] $USER$ $1 :user |"},
    };
    return texts;
}

} // namespace tarvelin::test
