#include "gui/model/highlighter/tokenize.h"

#include "gui/model/highlighter/grammars.h"

namespace tarvelin {
namespace {

using namespace highlighter;

template <void (*ScanLine)(Scanner&)>
void each_line(Scanner& text) {
    while (!text.done()) {
        Scanner line = text.next_line();
        ScanLine(line);
    }
}

struct Grammar {
    void (*scan)(Scanner&);
    bool line_local;
};

/// In the order of `TarvelinLanguage`.
constexpr Grammar kGrammars[] = {
    {each_line<scan_fluent_line>, true},
    {each_line<scan_mf2_line>, true},
    {each_line<scan_toml_line>, true},
    {scan_json, false},
    {scan_xml, false},
    {scan_apple_strings, false},
    {each_line<scan_po_line>, true},
    {[](Scanner& text) { scan_delimited(text, ','); }, false},
    {[](Scanner& text) { scan_delimited(text, '\t'); }, false},
    {each_line<scan_rust_line>, true},
    {each_line<scan_properties_line>, true},
    {each_line<scan_yaml_line>, true},
    {scan_php, false},
    {[](Scanner&) {}, true},
};

const Grammar& grammar_of(TarvelinLanguage language) {
    return kGrammars[static_cast<std::size_t>(language)];
}

} // namespace

std::string_view highlight_name(Highlight highlight) {
    constexpr std::string_view kNames[] = {
        "keyword",  "comment",   "comment.doc", "string", "string.escape", "number",   "boolean",  "constant",
        "property", "attribute", "tag",         "type",   "function",      "operator", "variable", "variable.special"};
    return kNames[static_cast<std::size_t>(highlight)];
}

std::vector<HighlightSpan> tokenize(TarvelinLanguage language, std::string_view text) {
    std::vector<HighlightSpan> spans;
    Scanner scanner(text, spans);
    grammar_of(language).scan(scanner);
    return spans;
}

bool is_line_local(TarvelinLanguage language) {
    return grammar_of(language).line_local;
}

} // namespace tarvelin
