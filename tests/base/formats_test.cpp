/*
 * Compares whole output strings of the JSON and XML code, so a stray space or line feed fails too.
 * The JSON tests take text to a value and back or read a failed parse's message; the XML ones
 * build a document call by call, then try the text escaper alone.
 */
#include "base/json.h"
#include "base/xml_writer.h"

#include "support/results.h"

namespace tarvelin {
namespace {

using namespace test;

TEST(Json, KeepsOrderAndEscapesOnlyWhatItMust) {
    const std::string compact = R"({"z":[1,-2,2.0,null],"a":{},"é/":"\"\\\n\u001f"})";
    const Json value = must(parse_json(compact));
    EXPECT_EQ(to_compact_json(value), compact);
    EXPECT_EQ(to_pretty_json(value), R"({
  "z": [
    1,
    -2,
    2.0,
    null
  ],
  "a": {},
  "é/": "\"\\\n\u001f"
})");
}

TEST(Json, ErrorsNameThePlaceAndDepthIsBounded) {
    // Columns count characters, not bytes: quote, é, quote, colon and space stand before the `?`,
    // hence 6, though é takes two bytes in UTF-8.
    EXPECT_THAT(error_text(parse_json("{\n\"é\": ?}")), testing::EndsWith("at line 2 column 6"));
    EXPECT_FALSE(parse_json("{} {}"));
    EXPECT_FALSE(parse_json(std::string(100'000, '[')));
}

TEST(Json, OutsideInputNamesAKeyGivenTwice) {
    const struct {
        std::string_view text;
        std::string_view error;
    } cases[] = {
        {R"({"key":"a","key":"b"})", "duplicate field `key` at line 1 column 12"},
        {"[{\"t\": 1},\n {\"x\": {\"y\": 1}, \"\\u0078\": 2}]", "duplicate field `x` at line 2 column 18"},
        // The same key in two objects, and keys written as values, are no repeats.
        {R"({"a": {"k": 1}, "b": {"k": "k"}, "c": ["a", "a"]})", ""},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        // The plain parser has to accept the repeats too, so that a failure below is owed to the
        // key and not to bad syntax.
        ASSERT_TRUE(parse_json(text));
        if (error.empty())
            EXPECT_TRUE(parse_outside_json(text));
        else
            EXPECT_THAT(error_text(parse_outside_json(text)), testing::EndsWith(error));
    }
    EXPECT_FALSE(parse_outside_json("{"));
}

TEST(XmlWriter, IndentsElementsButNeverText) {
    XmlWriter xml;
    xml.declaration();
    xml.start("root", {{"note", "a\t\"b\"\n"}});
    xml.text_element("text", "<it's>\r\n");
    xml.text_element("blank", "");
    xml.empty_element("empty");
    xml.start("childless");
    // Tabs and line feeds become references in the attribute, where an XML reader would turn raw
    // ones into spaces. `finish` also closes the two elements still open.
    EXPECT_EQ(std::move(xml).finish(), R"(<?xml version="1.0" encoding="utf-8"?>
<root note="a&#9;&quot;b&quot;&#10;">
  <text>&lt;it&apos;s&gt;&#13;
</text>
  <blank></blank>
  <empty/>
  <childless>
  </childless>
</root>
)");
}

TEST(XmlWriter, EscapesEachSpecialByteWhereverItStandsInALongText) {
    // Every place around the blocks of sixteen bytes that the search for these bytes looks at, beside plain text and
    // a byte outside ASCII.
    const std::vector<std::pair<char, std::string>> specials{{'&', "&amp;"},  {'<', "&lt;"},    {'>', "&gt;"},
                                                             {'"', "&quot;"}, {'\'', "&apos;"}, {'\r', "&#13;"},
                                                             {'\t', "\t"},    {'\n', "\n"}};
    for (const auto& [special, entity] : specials) {
        for (std::size_t at = 0; at < 40; ++at) {
            std::string text(40, 'a');
            // Written before the special byte, which has to win where both places meet: for `at`
            // 26, 39 - 13 is 26 too.
            text[39 - at / 2] = '\xC3';
            text[at] = special;
            std::string expected = text;
            expected.replace(at, 1, entity);
            EXPECT_EQ(escape_xml_text(text), expected) << int(special) << " at " << at;
        }
    }
}

} // namespace
} // namespace tarvelin
