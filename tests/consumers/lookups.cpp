#include "lookups.h"

#include "base/json.h"
#include "base/text.h"
#include "support/process.h"
#include "support/projects/awkward_project.h"
#include "support/results.h"

#include <fmt/format.h>

namespace tarvelin::test {

void expect_answers(SourceFormat syntax, TargetFormat format, std::vector<std::string> command,
                    const std::vector<Lookup>& lookups) {
    const std::string name(format_info(format).name);
    SCOPED_TRACE(fmt::format("{} from {}", name, format_info(syntax).name));
    const TempDir folder;
    compile(awkward_catalog(syntax), format).write_to(folder);
    command.push_back(name);

    std::string requests;
    for (const Lookup& lookup : lookups)
        requests += lookup.request + "\n";
    const std::string output = output_of(command, {.folder = folder.path(), .input = requests});

    const std::vector<std::string_view> answers = split_lines(output);
    ASSERT_EQ(answers.size(), lookups.size());
    for (std::size_t i = 0; i < lookups.size(); ++i)
        EXPECT_EQ(std::string_view(must(parse_json(answers[i])).as_string()), lookups[i].answer) << lookups[i].request;
}

} // namespace tarvelin::test
