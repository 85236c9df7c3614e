/*
 * Checks the tools offered to a chat model from three sides: how a call is dispatched and
 * labelled, what the catalogue of definitions says, and how a whole turn runs them. The dispatch
 * tests go through the fixture's call and compare summaries and error texts exactly, while the
 * label and catalogue tests need no project on disk. One test joins the sides by running each
 * offered tool with a working sample call and comparing its effect with the declared one. The last
 * tests drive a turn against a scripted server and look at the tool set built for each kind of
 * target.
 */
#include "gui/ai/tool_catalog.h"

#include "gui/ai/agent.h"
#include "support/model_replies.h"

#include "support/environment.h"
#include "support/process.h"
#include "tool_fixture.h"

#include <filesystem>

namespace tarvelin {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

std::vector<std::string> names_of(const std::vector<llm::ToolDefinition>& tools) {
    std::vector<std::string> names;
    std::ranges::transform(tools, std::back_inserter(names), &llm::ToolDefinition::name);
    return names;
}

// The tool must be in the list, because the result of the search is dereferenced unchecked. The
// reference points into the vector, so with a temporary list it has to be used within the same
// expression.
const llm::ToolDefinition& named(const std::vector<llm::ToolDefinition>& tools, std::string_view name) {
    return *std::ranges::find(tools, name, &llm::ToolDefinition::name);
}

// Each pair is a project name and its folder under /work, which may differ: {"App", "one"} gives a
// project App rooted at /work/one. No folder is created here, so these handles suit tests that
// need no project files.
std::vector<NamedProjectHandle> members(std::initializer_list<std::pair<std::string, std::string>> names) {
    std::vector<NamedProjectHandle> result;
    for (const auto& [name, folder] : names)
        result.push_back({name, {Path("/work") / folder, Path("/work") / folder / "tarvelin.toml"}});
    return result;
}

using ToolDispatch = ToolTest;

// Tool names must match exactly, so a change of case or one trailing space makes a tool unknown.
// In the duplicate key case the reported column counts from 1 and lands on the opening quote of
// the second "key", the 38th character of the arguments.
TEST_F(ToolDispatch, CallsWithoutAProjectOrWithAnUnknownNameAreAnsweredWithErrors) {
    const ToolOutcome none = call(tool_target::NoProject{}, "compile_project");
    EXPECT_EQ(none.summary, "compile_project");
    EXPECT_EQ(none.result, R"({"error":"No Tarvelin project is open."})");
    EXPECT_FALSE(none.ok);

    for (const std::string_view name : {"Compile_Project", "compile_project "}) {
        const ToolOutcome unknown = call(name);
        EXPECT_EQ(unknown.summary, fmt::format("Unknown tool `{}`", name));
        EXPECT_EQ(error_of(unknown), fmt::format("Unknown tool '{}'", name));
        EXPECT_FALSE(unknown.ui_effect);
    }
    // Either value of a key given twice may be the one meant.
    EXPECT_EQ(error_of(call("upsert_translations", R"({"locale":"de","entries":[{"key":"a","key":"b","body":"x"}]})")),
              "Invalid arguments: JSON serialization error: duplicate field `key` at line 1 column 38");
}

// The order of the attempts decides the result. "app" picks folder two although App comes first in
// the list, since an exact name wins; "APP" has no exact match and takes the first name equal but
// for case, which is folder one. " WEB " is trimmed, matches no whole name, and is then found by
// its folder.
TEST_F(ToolDispatch, AMemberIsFoundByNameThenAnyCaseThenFolder) {
    const std::vector<NamedProjectHandle> workspace =
        members({{"App", "one"}, {"app", "two"}, {"Website", "web"}, {"Émile", "three"}});
    const auto resolved = [&](std::string_view project) -> std::string {
        const NamedProjectHandle* member =
            resolve_workspace_project(workspace, ToolArguments(fmt::format(R"({{"project":"{}"}})", project)));
        // The folder name tells App and app apart, which their names without regard to case could
        // not.
        return member ? member->handle.root.filename().string() : "none";
    };
    EXPECT_EQ(resolved("app"), "two");
    EXPECT_EQ(resolved("APP"), "one");
    EXPECT_EQ(resolved(" WEB "), "web");
    // É and é do not match each other, so the comparison folds case for ASCII letters but not for
    // these.
    EXPECT_EQ(resolved("éMILE"), "none");
    EXPECT_EQ(resolved("   "), "none");
    // A project that is not a string, or arguments that are not an object, count as no match and
    // raise no error.
    EXPECT_EQ(resolve_workspace_project(workspace, ToolArguments(R"({"project":3})")), nullptr);
    EXPECT_EQ(resolve_workspace_project(workspace, ToolArguments(R"("app")")), nullptr);
}

// The label's prefix comes from the requested name, so it appears even when no such member exists,
// as with [nope]. The error then lists the valid names in workspace order.
TEST_F(ToolDispatch, WorkspaceCallsNameTheirMember) {
    write_config("web", "icu_v2", "[\"en\"]", "");
    dir.write("web/locales/en/a.mf2", "hi = Hi\n");
    const ToolTarget workspace = tool_target::Workspace{{{"app", handle("app")}, {"web", handle("web")}}};

    const ToolOutcome listed = call(workspace, "list_source_files", R"({"project":" web "})");
    EXPECT_EQ(listed.summary, "[web] Listed source files (1)");
    const ToolOutcome unknown = call(workspace, "get_project_status", R"({"project":"nope"})");
    EXPECT_EQ(unknown.summary, "[nope] Checked project status");
    EXPECT_EQ(error_of(unknown), "Missing or unknown `project` parameter. Valid workspace projects: app, web");
    // This tool's summary carries no [web] prefix even though a project was passed.
    EXPECT_EQ(call(workspace, "list_supported_locales", R"({"project":"web","query":"zz-none"})").summary,
              "Listed supported languages (zz-none: 0)");
    // A blank project is treated as none given, and the status then covers the whole workspace
    // instead of failing.
    EXPECT_EQ(call(workspace, "get_project_status", R"({"project":"  "})").summary, "Checked workspace status");
    EXPECT_EQ(call(workspace, "frobnicate", R"({"project":"app"})").summary, "[app] Unknown tool `frobnicate`");
    EXPECT_THAT(error_of(call(tool_target::Workspace{}, "compile_project")), testing::EndsWith("projects: "));
}

// Labels are made without running the tool, so they must cope with missing or malformed arguments.
// An ellipsis stands in for a missing value, and also for arguments that are not an object, such
// as the bare string "de".
TEST(ToolLabels, ComeFromTheCallAlone) {
    const auto label = [](std::string_view name, std::string_view arguments) {
        return describe_tool_call(name, ToolArguments(arguments));
    };
    // The path keeps its leading space, hence the two spaces after Read. The project and query in
    // the other cases are trimmed.
    EXPECT_EQ(label("read_source_file", R"({"path":" a.mf2"})"), "Read  a.mf2");
    EXPECT_EQ(label("read_source_file", R"({"project":" web "})"), "[web] Read …");
    EXPECT_EQ(label("add_locale", R"("de")"), "Added language …");
    EXPECT_EQ(label("list_supported_locales", R"({"query":" french "})"), "Listed supported languages (french)");
    EXPECT_EQ(label("get_translation_diff", R"({"locale":"fr"})"), "Computed translation diff (fr)");
    EXPECT_EQ(label("compile_project", R"({"project":"web"})"), "[web] Compiling project…");
    EXPECT_EQ(label("delete_glossary_terms", "{}"), "Removed glossary terms");
    EXPECT_EQ(label("rm -rf", "{}"), "Tool `rm -rf`");
}

TEST(ToolLabels, EveryToolsLabelIsAMessageOfTheCatalogue) {
    for (const ToolDescriptor& tool : tool_descriptors()) {
        // Each tool is labelled once with no arguments and once with the usual ones filled in,
        // because the two can lead to different messages.
        for (const std::string_view arguments : {"{}", R"({"locale":"fr","path":"a","query":"q"})"}) {
            const std::string label = describe_tool_call(tool.name, ToolArguments(arguments));
            // A label that still holds a message identifier or an opening brace would mean that
            // the lookup or the filling in of a value had failed.
            EXPECT_THAT(label, Not(HasSubstr("ai-chat-"))) << tool.name;
            EXPECT_THAT(label, Not(HasSubstr("{"))) << tool.name;
        }
    }
}

// Values are not converted between types. A count must be written as a non-negative integer, so
// 2.0, 1e2 and the string "7" are refused although their values are whole numbers. A flag that is
// not a boolean reads as false.
TEST(ToolArgumentsTest, ReadOnlyTheTypesAskedFor) {
    const ToolArguments arguments(
        R"({"a":5,"b":-5,"c":2.5,"d":2.0,"e":1e2,"f":"7","g":18446744073709551615,"t":true,"s":"x","l":[1]})");
    EXPECT_EQ(arguments.count("a"), 5U);
    for (const std::string_view key : {"b", "c", "d", "e", "f", "missing"})
        EXPECT_EQ(arguments.count(key), std::nullopt) << key;
    // The value of g is 2^64 - 1, the largest that fits, so it must not pass through a signed or
    // floating point type on the way.
    EXPECT_EQ(arguments.count("g"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(arguments.flag("t"));
    EXPECT_FALSE(arguments.flag("s"));
    EXPECT_EQ(arguments.text("a"), std::nullopt);
    EXPECT_NE(arguments.list("l"), nullptr);
    EXPECT_EQ(arguments.list("s"), nullptr);
}

// A project is offered 19 tools and a workspace the first eight of them in the same order. The
// order is part of the expectation, so a new tool must be added at its place in these lists.
TEST(ToolCatalog, OffersTheProjectsToolsInOrderOrThoseOfAWorkspace) {
    const std::vector<llm::ToolDefinition> icu = tool_definitions(SourceFormat::Mf2);
    const std::vector<llm::ToolDefinition> fluent = tool_definitions(SourceFormat::Fluent);
    ASSERT_THAT(names_of(icu),
                ElementsAre("list_existing_locales", "list_supported_locales", "add_locale", "list_source_files",
                            "read_source_file", "write_source_file", "compile_project", "get_project_status",
                            "get_translation_diff", "upsert_translations", "search_translation_memory",
                            "search_project", "list_annotations", "add_annotation", "list_glossaries",
                            "get_glossary_terms", "create_glossary", "upsert_glossary_terms", "delete_glossary_terms"));
    // This has to stop the test on a mismatch, because the loop below indexes both lists with the
    // same i.
    ASSERT_EQ(names_of(fluent), names_of(icu));
    std::size_t differing = 0;
    for (std::size_t i = 0; i < icu.size(); ++i) {
        if (icu[i].description != fluent[i].description || icu[i].parameters != fluent[i].parameters) {
            ++differing;
            EXPECT_THAT(icu[i].description + icu[i].parameters, HasSubstr(".mf2"));
        }
    }
    EXPECT_EQ(differing, 2U); // read_source_file and write_source_file
    // Schemas are compared as text, so the order of keys and the absence of spaces matter as much
    // as the content.
    EXPECT_EQ(named(icu, "compile_project").parameters,
              R"({"type":"object","properties":{},"additionalProperties":false})");
    EXPECT_EQ(named(icu, "delete_glossary_terms").parameters,
              R"({"type":"object","properties":{"glossary_id":{"type":"string"},"terms":{"type":"array","items":)"
              R"({"type":"string"}}},"required":["glossary_id","terms"],"additionalProperties":false})");
    EXPECT_THAT(named(icu, "get_translation_diff").parameters,
                HasSubstr(R"("states":{"type":"array","items":{"type":"string","enum":["missing","untranslated",)"
                          R"("stale","draft","needs_review"]},"description":"Optional filter)"));
    EXPECT_THAT(named(icu, "upsert_glossary_terms").parameters,
                HasSubstr(R"("translations":{"type":"object","additionalProperties":{"type":"string"}}})"));

    const std::vector<llm::ToolDefinition> workspace =
        workspace_tool_definitions(members({{"alpha", "a"}, {"beta", "b"}}));
    EXPECT_THAT(names_of(workspace),
                ElementsAre("list_existing_locales", "list_supported_locales", "add_locale", "list_source_files",
                            "read_source_file", "write_source_file", "compile_project", "get_project_status"));
    // In a workspace the project parameter is put before the tool's own, both in properties and in
    // required. Its description and its enum both list the member names, so they have to stay in
    // step.
    EXPECT_EQ(named(workspace, "add_locale").parameters,
              R"({"type":"object","properties":{"project":{"type":"string","description":"Target project name in )"
              R"(this workspace. Valid projects: alpha, beta.","enum":["alpha","beta"]},"locale":{"type":"string",)"
              R"("description":"BCP 47 locale tag to add (e.g. 'fr', 'es-MX', 'ja', 'zh-Hans')."}},"required":)"
              R"(["project","locale"],"additionalProperties":false})");
    EXPECT_THAT(named(workspace_tool_definitions({}), "compile_project").parameters,
                HasSubstr(R"(Valid projects: .","enum":[]})"));
}

// The path examples shown to the model must match the files a project really has, or the model
// would be led to ask for the wrong extension.
TEST(ToolCatalog, PathExamplesUseTheExtensionsOfTheTurnsFormats) {
    const auto files_tools = [](const std::vector<llm::ToolDefinition>& tools) {
        return named(tools, "read_source_file").description + named(tools, "read_source_file").parameters +
               named(tools, "write_source_file").description + named(tools, "write_source_file").parameters;
    };
    const auto workspace_of = [](std::vector<SourceFormat> formats) {
        std::vector<NamedProjectHandle> result;
        for (const SourceFormat format : formats) {
            // The size before the push numbers the members, so the names run p0, p1 and so on.
            const std::string name = fmt::format("p{}", result.size());
            result.push_back({name, {Path("/work") / name, Path("/work") / name / "tarvelin.toml", format}});
        }
        return workspace_tool_definitions(result);
    };
    using enum SourceFormat;
    // Each case lists fragments that must appear and fragments that must not. The mixed workspace
    // names .mf2 before .ftl even though its Fluent member comes first, and an empty workspace
    // falls back to .mf2.
    const struct {
        std::string_view scope;
        std::vector<llm::ToolDefinition> tools;
        std::vector<std::string_view> named;
        std::vector<std::string_view> not_named;
    } cases[] = {
        {"MessageFormat project", tool_definitions(Mf2), {"app.mf2", "(.mf2 inside"}, {".ftl"}},
        {"Fluent project", tool_definitions(Fluent), {"app.ftl", "(.ftl inside"}, {".mf2"}},
        {"MessageFormat workspace", workspace_of({Mf2, Mf2}), {"'locales/en/app.mf2' or 'tarvelin.toml'"}, {".ftl"}},
        {"Fluent workspace",
         workspace_of({Fluent}),
         {"'locales/en/app.ftl' or 'tarvelin.toml'", "fr/app.ftl'"},
         {".mf2"}},
        {"mixed workspace",
         workspace_of({Fluent, Mf2}),
         {"'locales/en/app.mf2', 'locales/en/app.ftl' or 'tarvelin.toml'",
          "'locales/fr/app.mf2' or 'locales/fr/app.ftl'"},
         {}},
        {"empty workspace", workspace_of({}), {"app.mf2"}, {".ftl"}},
    };
    // The binding called named hides the function of that name inside this loop, so the texts are
    // collected through the lambda defined above.
    for (const auto& [scope, tools, named, not_named] : cases) {
        const std::string text = files_tools(tools);
        for (const std::string_view part : named)
            EXPECT_THAT(text, HasSubstr(part)) << scope;
        for (const std::string_view part : not_named)
            EXPECT_THAT(text, Not(HasSubstr(part))) << scope;
    }
}

TEST(ToolCatalog, EverySchemaIsValidJsonSchema) {
    // The module is probed by importing it, and the && keeps Python from being started when it is
    // not installed.
    REQUIRE_AVAILABLE(has_tool("python3") && Process({"python3", "-c", "import jsonschema"}).wait().status == 0,
                      "python3-jsonschema");
    std::string schemas = "[";
    for (const auto& tools :
         {tool_definitions(SourceFormat::Fluent), workspace_tool_definitions(members({{"a", "a"}}))})
        for (const llm::ToolDefinition& tool : tools)
            schemas += tool.parameters + ",";
    // Every schema was added with a comma after it, so the last comma becomes the closing bracket:
    // [A,B, turns into [A,B]. This relies on at least one tool, or the opening bracket would be
    // overwritten.
    schemas.back() = ']';
    // check_schema raises on the first bad schema, so valid is printed only when all of them pass.
    // Otherwise the output differs and the Python error is shown with the failure.
    Process checker({"python3", "-c",
                     "import json,sys,jsonschema\n"
                     "for s in json.load(sys.stdin): jsonschema.Draft202012Validator.check_schema(s)\n"
                     "print('valid')"},
                    {.input = schemas});
    const ProcessResult checked = checker.wait();
    EXPECT_EQ(checked.out, "valid\n") << checked.err;
}

// One call of each tool that does its job in the fixture's project, `<glossary>` standing for a glossary made first.
constexpr std::pair<std::string_view, std::string_view> kWorkingCalls[] = {
    {"list_existing_locales", "{}"},
    {"list_supported_locales", R"({"query":"fr"})"},
    {"add_locale", R"({"locale":"de"})"},
    {"list_source_files", "{}"},
    {"read_source_file", R"({"path":"locales/en/app.mf2"})"},
    {"write_source_file", R"({"path":"locales/fr/app.mf2","content":"greeting = Salut\n"})"},
    {"compile_project", "{}"},
    {"get_project_status", "{}"},
    {"get_translation_diff", R"({"locale":"fr"})"},
    {"upsert_translations", R"({"locale":"fr","entries":[{"key":"farewell","body":"Adieu {$name}"}]})"},
    {"search_translation_memory", R"({"locale":"fr","query":"Hello"})"},
    {"search_project", R"({"query":"greeting"})"},
    {"list_annotations", "{}"},
    {"add_annotation", R"({"key":"greeting","body":"Check the tone"})"},
    {"list_glossaries", "{}"},
    {"get_glossary_terms", R"({"glossary_id":"<glossary>"})"},
    {"create_glossary", R"({"name":"Names","kind":"protected"})"},
    {"upsert_glossary_terms", R"({"glossary_id":"<glossary>","terms":[{"term":"Tarvelin"}]})"},
    {"delete_glossary_terms", R"({"glossary_id":"<glossary>","terms":["Tarvelin"]})"},
};

// Turns the optional effect of an outcome into the enum used by the catalogue, so that the two can
// be compared. Any effect other than Compiled is reported as FileWritten, so a further kind of
// effect needs its own branch here.
ToolEffect effect_of(const ToolOutcome& outcome) {
    if (!outcome.ui_effect)
        return ToolEffect::None;
    return std::holds_alternative<tool_effect::Compiled>(*outcome.ui_effect) ? ToolEffect::Compiled
                                                                             : ToolEffect::FileWritten;
}

using EveryTool = ToolTest;

// Each tool offered in a scope, called as its parameters ask, reaches its body and has the effect it declares.
TEST_F(EveryTool, OfferedInAScopeRunsThere) {
    // The workspace scope gets a project of its own, because the calls of the project scope have
    // already changed app by then, for example by adding German.
    write_config("web", "icu_v2", R"(["en", "fr"])");
    dir.write("web/locales/en/app.mf2", "greeting = Hello\nfarewell = Bye {$name}\n");
    const struct {
        std::string_view scope;
        ToolTarget target;
        std::vector<llm::ToolDefinition> offered;
    } scopes[] = {
        {"project", tool_target::Project{handle("app")}, tool_definitions(SourceFormat::Mf2)},
        {"workspace", tool_target::Workspace{{{"web", handle("web")}}},
         workspace_tool_definitions({{"web", handle("web")}})},
    };
    for (const auto& [scope, target, offered] : scopes) {
        // The same arguments serve both scopes, so the single project has to accept a project key
        // it does not need. The workspace runs this call although its catalogue does not offer
        // create_glossary.
        const ToolOutcome glossary = call(target, "create_glossary", R"({"name":"Brand","project":"web"})");
        ASSERT_TRUE(glossary.ok) << glossary.result;
        const std::string glossary_id(must(parse_json(glossary.result)).at("id").as_string());
        for (const llm::ToolDefinition& tool : offered) {
            const auto sample =
                std::ranges::find(kWorkingCalls, tool.name, &std::pair<std::string_view, std::string_view>::first);
            // A tool added to the catalogue without a sample call stops the test here, before the
            // iterator is dereferenced.
            ASSERT_NE(sample, std::end(kWorkingCalls)) << "no working call of " << tool.name;
            Json arguments = must(parse_json(sample->second));
            // The project is the first required parameter where a tool demands one, so this prefix
            // matches both ["project"] and ["project","locale"]. Tools that do not require it are
            // called without it.
            if (tool.parameters.find(R"("required":["project")") != std::string::npos)
                arguments.as_object()["project"] = "web";
            std::string text = to_compact_json(arguments);
            // The identifier is placed inside a JSON string that is already serialized, so it must
            // not contain characters that need escaping.
            if (const std::size_t at = text.find("<glossary>"); at != std::string::npos)
                text.replace(at, std::string_view("<glossary>").size(), glossary_id);
            const ToolOutcome outcome = call(target, tool.name, text);
            EXPECT_TRUE(outcome.ok) << scope << " " << tool.name << ": " << outcome.result;
            EXPECT_EQ(effect_of(outcome), find_tool(tool.name)->effect) << scope << " " << tool.name;
        }
    }
}

using TurnWithTools = test::ToolTest;

// The model asks for three writes in one reply, and the stop arrives as the first one is
// announced. That write still runs to its end, and b and c are not started.
TEST_F(TurnWithTools, AStopDuringAWriteStartsNoFurtherWrite) {
    test::ScriptedServer server;
    const auto write = [](std::string_view file) {
        return test::ScriptedCall{"write_source_file",
                                  fmt::format(R"({{"path":"locales/fr/{}.mf2","content":"k = v"}})", file)};
    };
    server.reply_to("/chat/completions", test::chat_reply("Writing", {write("a"), write("b"), write("c")}));
    std::stop_source stop;
    std::vector<std::string> labels;
    const TurnSetup setup{.system_prompt = "Translate",
                          .model_spec = "groq::m",
                          .stream_chat = chat_streamer_for(std::make_shared<llm::Client>(
                              [](llm::Kind) { return "sk-test"; }, llm::BaseUrls{{llm::Kind::Groq, server.url()}})),
                          .report = [&](const TurnEvent& event) {
                              // The stop is requested from within the report callback, which fixes
                              // the moment exactly and needs no second thread or waiting.
                              if (const auto* started = std::get_if<turn_event::ToolStarted>(&event)) {
                                  labels.push_back(started->label);
                                  stop.request_stop();
                              }
                              if (const auto* result = std::get_if<turn_event::ToolResult>(&event))
                                  labels.push_back(result->summary);
                          }};
    TargetTools tools(tool_target::Project{handle()});
    std::vector<llm::ChatMessage> history{llm::ChatMessage::user("Translate to French")};
    run_turn(setup, tools, history, stop.get_token());

    // The first entry comes from the start event and the second from the result, so two equal
    // labels mean one call that was both started and finished.
    EXPECT_THAT(labels, ElementsAre("Wrote locales/fr/a.mf2", "Wrote locales/fr/a.mf2"));
    EXPECT_EQ(dir.read("app/locales/fr/a.mf2"), "k = v");
    EXPECT_FALSE(std::filesystem::exists(dir / "app/locales/fr/b.mf2"));
    EXPECT_FALSE(std::filesystem::exists(dir / "app/locales/fr/c.mf2"));
    EXPECT_THAT(server.requests().at(0).body, HasSubstr(R"("name":"upsert_translations")"));
}

// The number of definitions depends on the kind of target and not on its members: three projects
// still give eight tools.
TEST(TargetToolsTest, OfferTheCatalogueOfTheirScope) {
    const TargetTools none{tool_target::NoProject{}};
    EXPECT_TRUE(none.definitions().empty());
    EXPECT_EQ(none.project_count(), 0U);
    const TargetTools workspace{tool_target::Workspace{members({{"a", "a"}, {"b", "b"}, {"c", "c"}})}};
    EXPECT_EQ(workspace.definitions().size(), 8U);
    EXPECT_EQ(workspace.project_count(), 3U);
    // A workspace without members counts as one project, whereas no project at all counts as zero.
    EXPECT_EQ(TargetTools(tool_target::Workspace{}).project_count(), 1U);
}

} // namespace
} // namespace tarvelin
