#include "base/heap.h"
#include "base/text.h"
#include "core/compile/parsed_ahead.h"
#include "core/model/formats.h"
#include "project_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <future>
#include <mutex>
#include <random>
#include <thread>

namespace tarvelin {
namespace {

using namespace test;
using testing::HasSubstr;

/// The time in each generated file's header, which two builds a second apart give differently.
std::string without_times(std::string text) {
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    constexpr std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
    for (std::size_t at = 0; at + shape.size() <= text.size(); ++at) {
        bool fits = true;
        for (std::size_t i = 0; i < shape.size() && fits; ++i)
            fits = shape[i] == 'd' ? is_digit(text[at + i]) : text[at + i] == shape[i];
        if (fits)
            text.replace(at, shape.size(), shape);
    }
    return text;
}

/// The status with the project's folder left out of every span.
ProjectStatusSummary without_root(ProjectStatusSummary status, const Path& root) {
    const auto plain = [&](SpanInfo& span) {
        if (span.file)
            span.file = replace_all(*span.file, root.generic_string(), "");
    };
    const auto plain_duplicates = [&](std::vector<DuplicateKeyOccurrence>& duplicates) {
        for (DuplicateKeyOccurrence& duplicate : duplicates) {
            plain(duplicate.first);
            plain(duplicate.duplicate);
        }
    };
    const auto plain_extras = [&](std::vector<ExtraKeyEntry>& extras) {
        for (ExtraKeyEntry& extra : extras)
            plain(extra.span);
    };
    for (std::size_t i = 0; i < status.messages.size(); ++i) {
        MessageStatusEntry& message = status.messages.changed(i);
        plain(message.span);
        std::ranges::for_each(message.source_duplicate_spans, plain);
        for (LocaleItemStatus& locale : message.locales) {
            plain(locale.span);
            std::ranges::for_each(locale.duplicate_spans, plain);
        }
    }
    for (LocaleStatusSummary& locale : status.locales) {
        plain_duplicates(locale.duplicates);
        plain_extras(locale.extra_keys);
    }
    plain_duplicates(status.duplicates);
    plain_extras(status.extra_keys);
    return status;
}

/// What a build left: its outputs' bytes and its report, with the project's folder left out of both.
struct Built {
    std::map<std::string, std::string> outputs;
    std::vector<std::string> files;
    std::vector<CompilerDiagnostic> diagnostics;
    ProjectStatusSummary status;
    /// The pieces of files of every locale that the build holds printed for the next one.
    std::size_t held_pieces = 0;
};

/// Whether a wait for peak work is still waiting after `patience`; it is let go then.
bool peak_work_holds_for(std::chrono::milliseconds patience) {
    std::stop_source stop;
    auto waiting = std::async(std::launch::async, [&] { wait_for_peak_work(stop.get_token()); });
    const bool held = waiting.wait_for(patience) == std::future_status::timeout;
    stop.request_stop();
    waiting.get();
    return held;
}

/// One project in four locales, one of them in two files, with a target of every format.
class IncrementalBuild : public ProjectFixture {
protected:
    IncrementalBuild() {
        std::string targets;
        for (const FormatInfo& format : target_formats())
            targets += target_toml(format.name, format.name, fmt::format("out/{}", format.name));
        for (const std::string project : {"kept", "whole"}) {
            dir.write(project + "/tarvelin.toml",
                      fmt::format("version = 1\n[project]\nname = \"app\"\nsource_format = \"fluent\"\n"
                                  "source_locale = \"en\"\nlocales = [\"en\", \"de\", \"fr\", \"pt-BR\"]\n{}",
                                  targets));
        }
        files = {{"en/main.ftl",
                  {"hello = Hello", "bye = Bye { $name }",
                   "items = { $n ->\n"
                   "    [one] One item\n"
                   "   *[other] { $n } items\n}"}},
                 {"de/main.ftl", {"hello = Hallo", "bye = Tschüss { $name }"}},
                 {"de/more.ftl", {"items = { $n ->\n    [one] Ein Ding\n   *[other] { $n } Dinge\n}"}},
                 {"fr/main.ftl", {"hello = Bonjour", "extra = Seulement ici", "only_here = Ici"}},
                 // A key of its own whose name in some formats is that of a French key, which it must yield.
                 {"pt-BR/main.ftl", {"hello = Olá", "only-here = Aqui"}}};
        write_sources();
    }

    void write_sources() {
        for (const auto& [file, entries] : files) {
            std::string text;
            for (const std::string& entry : entries)
                text += entry + "\n";
            for (const std::string project : {"kept", "whole"})
                dir.write(project + "/locales/" + file, text);
        }
    }

    Built build(const std::string& project) {
        const Path root = dir / project;
        if (project == "whole")
            forget_last_build(root);
        const ProtectedTermSource terms = [this](const Path&) {
            ProtectedTermMatcher matcher;
            if (protected_term)
                matcher.insert(*protected_term, false);
            return matcher;
        };
        const CompileOutcome outcome = must(compile_and_write_without_lock(root, {}, terms));
        Built built;
        for (const auto& [path, text] : dir.snapshot()) {
            if (path.starts_with(project + "/out/"))
                built.outputs[path.substr(project.size())] = without_times(text);
        }
        // A build with errors writes nothing: the files it kept from the one before are on disk with the bytes a
        // whole build would have kept in memory, so only their names are compared.
        for (const TargetCompileResult& target : outcome.report->targets) {
            for (const CompiledFile& file : target.files)
                built.files.push_back(target.target_id + " " + file.path.generic_string());
            if (target.printed)
                built.held_pieces += static_cast<std::size_t>(
                    std::ranges::count_if(target.printed->pieces, [](const auto& piece) { return piece != nullptr; }));
        }
        for (const CompilerDiagnostic& diagnostic : outcome.report->all_diagnostics()) {
            CompilerDiagnostic plain = diagnostic;
            if (plain.file)
                plain.file = replace_all(*plain.file, root.generic_string(), "");
            built.diagnostics.push_back(std::move(plain));
        }
        built.status = without_root(outcome.report->status, root);
        return built;
    }

    /// One random change to one file: a text, a plural, a key gained, lost or renamed, an attribute, a term, or an
    /// error (a syntax error or a key defined twice), which the next change mends first.
    void edit(std::mt19937& random) {
        if (mend) {
            files[*mend].second.pop_back();
            mend.reset();
        }
        const std::size_t chosen = random() % files.size();
        auto& [file, entries] = files[chosen];
        const std::size_t at = entries.empty() ? 0 : random() % entries.size();
        const std::string key = fmt::format("k{}", ++keys);
        switch (random() % 12) {
        case 0:
        case 1:
        case 2:
            if (!entries.empty())
                entries[at] = entries[at].substr(0, entries[at].find(" = ")) + fmt::format(" = Text {}", random());
            break;
        case 10:
            // A plural or a select in place of a text, which a table writes as a row a variant.
            if (!entries.empty())
                entries[at] = entries[at].substr(0, entries[at].find(" = ")) +
                              (random() % 2 == 0 ? " = { $n ->\n    [one] One\n   *[other] Many\n}"
                                                 : " = { $kind ->\n    [guest] Guest\n   *[member] Member\n}");
            break;
        case 9:
            // The source's own text, which is untranslated unless it is a protected term.
            if (!entries.empty())
                entries[at] = entries[at].substr(0, entries[at].find(" = ")) + " = Hello";
            break;
        case 11:
            // Renamed where it stands, its text kept: the same number of keys, one of them another.
            if (!entries.empty())
                entries[at] = key + entries[at].substr(entries[at].find(" = "));
            break;
        case 3: entries.push_back(key + " = New " + key); break;
        case 4:
            if (!entries.empty())
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        case 5: entries.push_back(key + " = Titled\n    .title = Title of " + key); break;
        case 6: entries.push_back(fmt::format("-brand{0} = Brand\n{0} = Use {{ -brand{0} }}", key)); break;
        case 7:
            entries.push_back(key + " = { broken");
            mend = chosen;
            break;
        default:
            entries.push_back(entries.empty() ? "hello = Twice" : entries.front());
            mend = chosen;
            break;
        }
    }

    std::optional<std::size_t> mend;
    int keys = 0;
    /// A term of the glossary that must never be translated, when set.
    std::optional<std::string> protected_term;
    std::vector<std::pair<std::string, std::vector<std::string>>> files;
};

TEST_F(IncrementalBuild, GivesAfterEveryEditWhatAWholeBuildGives) {
    std::mt19937 random(36);
    for (int step = 0; step < 40; ++step) {
        // Now and then a build with nothing changed, or with two files changed at once.
        const int edits = step % 7 == 0 ? 0 : 1 + step % 5 / 4;
        for (int i = 0; i < edits; ++i)
            edit(random);
        // The glossary changes now and then too, which changes the status of locales not edited.
        protected_term = step / 4 % 2 == 1 ? std::optional<std::string>("hello") : std::nullopt;
        write_sources();
        // Every other build follows one that kept only digests, as after a quiet spell in the window.
        if (step % 2 == 1)
            keep_last_builds_compact();
        const Built kept = build("kept");
        const Built whole = build("whole");
        ASSERT_EQ(kept.outputs, whole.outputs) << "after step " << step;
        ASSERT_EQ(kept.files, whole.files) << "after step " << step;
        ASSERT_EQ(kept.status, whole.status) << "after step " << step;
        ASSERT_EQ(kept.diagnostics.size(), whole.diagnostics.size()) << "after step " << step;
        for (std::size_t i = 0; i < kept.diagnostics.size(); ++i)
            ASSERT_EQ(kept.diagnostics[i], whole.diagnostics[i])
                << kept.diagnostics[i].message << " after step " << step;
        // Now and then readied for an edit of the locale a window shows, as after each sync.
        if (step % 3 == 0)
            must(ready_last_build_for_edit(ProjectBoundary::of_project(dir / "kept", {}),
                                           step % 2 == 0 ? "de" : "pt_BR"));
    }
}

// A file parsed ahead of its build, as the window parses the file of a locale let go as soon as it sees it change, is
// taken by that build only while the file holds the bytes parsed; a locale the build holds parsed is not parsed
// ahead, and a file that a link leads out of the project to is not read.
TEST_F(IncrementalBuild, TakesAFileParsedAheadOnlyWhileItHoldsTheBytesParsed) {
    build("kept");
    const Path french = dir / "kept/locales/fr/main.ftl";
    const Path brazilian = dir / "kept/locales/pt-BR/main.ftl";
    const std::size_t taken = parsed_ahead_taken();
    const auto edit = [&](std::size_t file, std::string first_entry) {
        files[file].second[0] = std::move(first_entry);
        write_sources();
    };
    const auto built_as_whole = [&](std::string_view what) {
        const Built kept = build("kept");
        const Built whole = build("whole");
        EXPECT_EQ(kept.outputs, whole.outputs) << what;
        EXPECT_EQ(kept.diagnostics, whole.diagnostics) << what;
        EXPECT_EQ(parsed_ahead_held(), 0) << what;
    };

    keep_last_builds_compact();
    edit(3, "hello = Salut");
    parse_ahead(french);
    EXPECT_EQ(parsed_ahead_held(), 1);
    built_as_whole("parsed ahead");
    EXPECT_EQ(parsed_ahead_taken(), taken + 1);

    // A locale that the last build holds parsed, as it holds the one edited last through a quiet spell.
    keep_last_builds_compact();
    edit(3, "hello = Coucou");
    parse_ahead(french);
    EXPECT_EQ(parsed_ahead_held(), 0);
    built_as_whole("edited again");

    edit(4, "hello = Oi");
    parse_ahead(brazilian);
    EXPECT_EQ(parsed_ahead_held(), 1);
    edit(4, "hello = Olá { $name }");
    built_as_whole("changed again after its parse ahead");
    EXPECT_EQ(parsed_ahead_taken(), taken + 1);

    const Path german = dir / "kept/locales/de/more.ftl";
    dir.write("outside/secret.ftl", "items = Geheim\n");
    std::filesystem::remove(german);
    std::filesystem::create_symlink(dir / "outside/secret.ftl", german);
    parse_ahead(german);
    EXPECT_EQ(parsed_ahead_held(), 0);
}

// Edits that a kept part of the last build must notice: the status of a locale edited is made anew, that of the others
// kept unless the glossary changed, a table's rows are laid out again when a locale's rows changed, and a key's
// comment is found again when the locale it came from lost it.
TEST_F(IncrementalBuild, GivesAfterEachOfTheseEditsWhatAWholeBuildGives) {
    const std::vector<std::pair<std::string, std::function<void()>>> steps{
        {"first build", [] {}},
        {"a key gone from a locale", [&] { files[1].second.pop_back(); }},
        {"a key back with the source's text", [&] { files[1].second.push_back("bye = Bye { $name }"); }},
        {"that text a protected term", [&] { protected_term = "Bye { $name }"; }},
        {"a text that is a term now", [&] { files[3].second[0] = "hello = hello"; }},
        {"the term back to plain", [&] { protected_term = "hello"; }},
        {"another locale edited", [&] { files[4].second[0] = "hello = Hello"; }},
        {"a plural made a text", [&] { files[2].second[0] = "items = Dinge"; }},
        {"a text made a plural", [&] { files[1].second[0] = "hello = { $n ->\n   *[other] Hallo\n}"; }},
        // A String Catalog takes a key's comment from the first locale that has one.
        {"a comment in a locale", [&] { files[3].second[0] = "# Greeting\nhello = Salut"; }},
        {"a comment in a locale before it", [&] { files[1].second[0] = "# Gruß\nhello = Hallo"; }},
        {"that comment gone", [&] { files[1].second[0] = "hello = Hallo"; }},
        {"an attribute in two locales",
         [&] {
             files[0].second.push_back("titled = Title\n    .tip = Tip");
             files[1].second.push_back("titled = Titel\n    .tip = Hinweis");
         }},
        // The status of the attribute alone changes.
        {"the attribute given the source's text", [&] { files[1].second.back() = "titled = Titel\n    .tip = Tip"; }},
    };
    // Each edit after the build before kept parsed, then all again after one that kept only digests, when the locales
    // not edited are left unparsed unless a writer needs them.
    const auto first = files;
    for (const bool quiet : {false, true}) {
        files = first;
        protected_term.reset();
        forget_last_build(dir / "kept");
        for (const auto& [what, step] : steps) {
            step();
            write_sources();
            if (quiet)
                keep_last_builds_compact();
            const Built kept = build("kept");
            const Built whole = build("whole");
            EXPECT_EQ(kept.outputs, whole.outputs) << what << (quiet ? " after quiet" : "");
            EXPECT_EQ(kept.status, whole.status) << what << (quiet ? " after quiet" : "");
        }
    }
}

// A build after an edit prints again only the entries that the edit touched, a thousand at a time, and takes the rest,
// with their warnings, from the build before: what refers to an entry edited, a term edited, an attribute, a comment,
// a plural's variant and a text that is syntax in some formats must come out as a whole build prints them.
TEST_F(IncrementalBuild, PrintsAgainWhatAnEditTouchedAsAWholeBuildPrintsIt) {
    constexpr int kMessages = 1100;
    const auto locale_file = [](std::string_view tag, std::string_view term) {
        std::vector<std::string> entries{fmt::format("-brand = {}", term)};
        for (int i = 0; i < kMessages; ++i) {
            if (i == 3)
                entries.push_back(
                    fmt::format("count = {{ $n ->\n    [one] One {0}\n   *[other] {{ $n }} {0}\n}}", tag));
            else if (i == 7)
                entries.push_back(fmt::format("# Note {}\nm7 = Commented {}", tag, tag));
            else if (i == 9)
                entries.push_back(fmt::format("m9 = Literal %1 before {{ $name }} {}", tag));
            else if (i == 1040)
                entries.push_back(fmt::format("titled = Title {0}\n    .title = Heading {0}", tag));
            else if (i == 1060)
                entries.push_back(fmt::format("uses-brand = With {{ -brand }} {}", tag));
            else if (i == 1080)
                entries.push_back(fmt::format("ref = Before {{ m5 }} after {}", tag));
            else
                entries.push_back(fmt::format("m{} = Text {} {}", i, i, tag));
        }
        return entries;
    };
    files = {{"en/main.ftl", locale_file("en", "Brand")},
             {"de/main.ftl", locale_file("de", "Marke")},
             {"fr/main.ftl", locale_file("fr", "Marque")},
             {"pt-BR/main.ftl", {"hello = Olá"}}};
    auto& german = files[1].second;
    auto& french = files[2].second;
    const auto at = [](std::vector<std::string>& entries, int message) -> std::string& { return entries[1 + message]; };
    const std::vector<std::pair<std::string, std::function<void()>>> steps{
        {"first build", [] {}},
        {"a text in the first run", [&] { at(german, 1) = "m1 = Geändert"; }},
        {"a text that another refers to", [&] { at(german, 5) = "m5 = Bezogen"; }},
        // Its entry was listed as it is, but resolving changes it now.
        {"a text that refers to the term now", [&] { at(german, 2) = "m2 = Mit { -brand }"; }},
        {"the term", [&] { german[0] = "-brand = Neue Marke"; }},
        {"an attribute", [&] { at(german, 1040) = "titled = Title de\n    .title = Neue Überschrift"; }},
        {"a comment", [&] { at(german, 7) = "# Andere Notiz\nm7 = Commented de"; }},
        // Text that some formats would read as syntax, and cannot escape: their warnings change with it.
        {"a text that is syntax in some formats", [&] { at(german, 9) = "m9 = Wörtlich %2 vor { $name }"; }},
        {"a plural's variant",
         [&] { at(german, 3) = "count = { $n ->\n    [one] Ein Ding\n   *[other] { $n } de\n}"; }},
        {"two locales at once",
         [&] {
             at(german, 1090) = "m1090 = Spät";
             at(french, 0) = "m0 = Tôt";
         }},
        {"the first edit undone", [&] { at(german, 1) = "m1 = Text 1 de"; }},
    };
    // Each edit after the build before kept parsed, then all again after one that kept only digests, which keeps the
    // edited locale parsed: either way its splice tells the messages edited.
    const auto first = files;
    for (const bool quiet : {false, true}) {
        files = first;
        forget_last_build(dir / "kept");
        for (const auto& [what, step] : steps) {
            step();
            write_sources();
            if (quiet)
                keep_last_builds_compact();
            const Built kept = build("kept");
            const Built whole = build("whole");
            const std::string when = what + (quiet ? " after quiet" : "");
            // File by file: the outputs are some megabytes, too many to show whole.
            ASSERT_EQ(kept.files, whole.files) << when;
            for (const auto& [path, text] : whole.outputs)
                ASSERT_TRUE(kept.outputs.contains(path) && kept.outputs.at(path) == text) << when << ": " << path;
            ASSERT_EQ(kept.diagnostics.size(), whole.diagnostics.size()) << when;
            for (std::size_t i = 0; i < kept.diagnostics.size(); ++i)
                ASSERT_EQ(kept.diagnostics[i], whole.diagnostics[i]) << when << ": " << kept.diagnostics[i].message;
        }
    }
}

// A file whose status stayed since a build read it long enough after its last write is not read again; every change to
// a file changes its status, a rewrite within the same second that keeps its size and sets its time back too. A file
// replaced by another of the same inode, size and times, change time included, would not be told apart, but no
// program can set a change time back.
TEST_F(IncrementalBuild, TellsTheFilesChangedByTheirStatusAsAWholeBuildDoesByTheirBytes) {
    const auto write = [&](const std::string& file, const std::string& text) {
        for (const std::string project : {"kept", "whole"})
            dir.write(project + "/locales/" + file, text);
    };
    const auto rename = [&](const std::string& from, const std::string& to) {
        for (const std::string project : {"kept", "whole"})
            std::filesystem::rename(dir / project / "locales" / from, dir / project / "locales" / to);
    };
    const auto rewrite_keeping_time = [&](const std::string& file, const std::string& text) {
        for (const std::string project : {"kept", "whole"}) {
            const Path path = dir / project / "locales" / file;
            const auto stamp = std::filesystem::last_write_time(path);
            ASSERT_EQ(std::filesystem::file_size(path), text.size());
            dir.write(project + "/locales/" + file, text);
            std::filesystem::last_write_time(path, stamp);
        }
    };
    const std::vector<std::pair<std::string, std::function<void()>>> steps{
        {"nothing changed", [] {}},
        {"a text rewritten in its size and time",
         [&] { rewrite_keeping_time("de/main.ftl", "hello = Hallu\nbye = Tschüss { $name }\n"); }},
        {"the source rewritten in its size and time",
         [&] {
             rewrite_keeping_time("en/main.ftl", "hello = Hellu\nbye = Bye { $name }\n"
                                                 "items = { $n ->\n    [one] One item\n   *[other] { $n } items\n}\n");
         }},
        {"a comment in a locale",
         [&] { write("fr/main.ftl", "# Greeting\nhello = Salut\nextra = Seulement ici\nonly_here = Ici\n"); }},
        {"a comment in a locale before it",
         [&] { write("de/main.ftl", "# Gruß\nhello = Hallo\nbye = Tschüss { $name }\n"); }},
        // The String Catalog's comment moves to a locale whose files were left unread.
        {"that comment gone", [&] { write("de/main.ftl", "hello = Hallo\nbye = Tschüss { $name }\n"); }},
        {"a file removed",
         [&] {
             for (const std::string project : {"kept", "whole"})
                 std::filesystem::remove(dir / project / "locales/de/more.ftl");
         }},
        {"a file added", [&] { write("pt-BR/more.ftl", "items = Coisas\n"); }},
        // Now first of its locale's files.
        {"a file renamed", [&] { rename("pt-BR/more.ftl", "pt-BR/a.ftl"); }},
        {"a glossary term", [&] { protected_term = "Hello"; }},
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    build("kept");
    for (const auto& [what, step] : steps) {
        step();
        keep_last_builds_compact();
        const Built kept = build("kept");
        const Built whole = build("whole");
        EXPECT_EQ(kept.outputs, whole.outputs) << what;
        EXPECT_EQ(kept.diagnostics, whole.diagnostics) << what;
        EXPECT_EQ(kept.status, whole.status) << what;
    }
}

// A Fluent target of another syntax names the keys that are no Fluent id over every locale's keys: kept while every
// locale keeps its keys, named anew when a locale brings a key whose name one of them had.
TEST_F(IncrementalBuild, NamesFluentMessagesOfAnotherSyntaxAsAWholeBuildDoes) {
    for (const std::string project : {"kept", "whole"}) {
        std::filesystem::remove_all(dir / project / "locales");
        dir.write(project + "/tarvelin.toml",
                  "version = 1\n[project]\nname = \"app\"\nsource_format = \"icu_v2\"\nsource_locale = \"en\"\n"
                  "locales = [\"en\", \"de\", \"fr\"]\n" +
                      target_toml("fluent", "fluent", "out/fluent"));
    }
    // Messages for several runs of entries, some of them another's attribute once written.
    int edited_text = -1;
    int edited_tip = -1;
    const auto many = [&](const std::string& tag, bool edited) {
        std::string text;
        for (int i = 0; i < 1200; ++i) {
            text += fmt::format("f{0} = {1} {0} {2}\n", i, edited && i == edited_text ? "Changed" : "Text", tag);
            if (i % 10 == 0)
                text += fmt::format("f{0}.tip = {1} {0} {2}\n", i, edited && i == edited_tip ? "Changed" : "Tip", tag);
        }
        return text;
    };
    std::map<std::string, std::string> sources{
        {"en/a.mf2", "menu.file.open = Open\nmenu.file.save = Save\ntitle = App\n"},
        {"de/a.mf2", "menu.file.open = Öffnen\nmenu.file.save = Sichern\nmenu-file-save = Nur hier\n"},
        {"fr/a.mf2", "menu.file.open = Ouvrir\n"}};
    const std::vector<std::pair<std::string, std::function<void()>>> steps{
        {"first build", [] {}},
        {"a text edited",
         [&] {
             sources["de/a.mf2"] = "menu.file.open = Auf\nmenu.file.save = Sichern\n"
                                   "menu-file-save = Nur hier\n";
         }},
        {"a key whose id another took", [&] { sources["fr/a.mf2"] += "menu-file-open = Seul\n"; }},
        {"another text edited", [&] { sources["fr/a.mf2"] = "menu.file.open = Ouvre\nmenu-file-open = Seul\n"; }},
        {"the key gone", [&] { sources["fr/a.mf2"] = "menu.file.open = Ouvre\n"; }},
        {"a text among many", [&] { edited_text = 7; }},
        // An entry is printed with the others of its run: one that gathers another message as its attribute must be
        // printed again when only that message changed.
        {"a message that is another's attribute", [&] { edited_tip = 1000; }},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& [what, step] = steps[i];
        step();
        for (const auto& [file, text] : sources) {
            const std::string more = file.starts_with("fr/") ? "" : many(file.substr(0, 2), file == "de/a.mf2");
            for (const std::string project : {"kept", "whole"})
                dir.write(project + "/locales/" + file, text + more);
        }
        // Every other build after a quiet spell, which leaves the locales not edited unparsed.
        if (i % 2 == 0)
            keep_last_builds_compact();
        const Built kept = build("kept");
        const Built whole = build("whole");
        EXPECT_EQ(kept.outputs, whole.outputs) << what;
        EXPECT_EQ(kept.diagnostics, whole.diagnostics) << what;
    }
}

ino_t inode(const Path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

TEST_F(IncrementalBuild, WritesOnlyTheOutputsOfTheLocaleEditedUnlessOthersWereTouched) {
    const Path root = dir / "kept";
    must(compile_and_write_without_lock(root, {}));
    const Path french = root / "out/gettext_po/fr.po";
    const Path german = root / "out/gettext_po/de.po";
    const Path table = root / "out/csv/strings.csv";
    const ino_t french_before = inode(french);
    const ino_t german_before = inode(german);
    const ino_t table_before = inode(table);

    dir.write("kept/locales/de/main.ftl", "hello = Guten Tag\nbye = Tschüss { $name }\n");
    must(compile_and_write_without_lock(root, {}));
    EXPECT_EQ(inode(french), french_before);
    EXPECT_NE(inode(german), german_before);
    EXPECT_THAT(dir.read("kept/out/gettext_po/de.po"), HasSubstr("Guten Tag"));
    // A table of every locale is one output: written again, with the edited locale's cells made anew.
    EXPECT_NE(inode(table), table_before);
    EXPECT_THAT(dir.read("kept/out/csv/strings.csv"), HasSubstr("Guten Tag"));

    // The outputs it wrote, the table among them, whose digest is made of its parts, are confirmed by their bytes at a
    // quiet spell: the next edit still writes only its own locale.
    keep_last_builds_compact();
    dir.write("kept/locales/de/main.ftl", "hello = Grüß Gott\nbye = Tschüss { $name }\n");
    must(compile_and_write_without_lock(root, {}));
    EXPECT_EQ(inode(french), french_before);
    EXPECT_THAT(dir.read("kept/out/csv/strings.csv"), HasSubstr("Grüß Gott"));

    // An output changed by hand is written again, even when its locale did not change.
    dir.write("kept/out/gettext_po/fr.po", "changed by hand");
    dir.write("kept/locales/de/main.ftl", "hello = Moin\nbye = Tschüss { $name }\n");
    must(compile_and_write_without_lock(root, {}));
    EXPECT_THAT(dir.read("kept/out/gettext_po/fr.po"), HasSubstr("Bonjour"));

    // So is one changed with its size and modification time kept, as `cp -p`, `touch -r` and `rsync -t` leave it.
    struct stat before {};
    ASSERT_EQ(::stat(french.c_str(), &before), 0);
    std::string same_size(static_cast<std::size_t>(before.st_size), 'x');
    dir.write("kept/out/gettext_po/fr.po", same_size);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, french.c_str(), times, 0), 0);
    dir.write("kept/locales/de/main.ftl", "hello = Servus\nbye = Tschüss { $name }\n");
    must(compile_and_write_without_lock(root, {}));
    EXPECT_THAT(dir.read("kept/out/gettext_po/fr.po"), HasSubstr("Bonjour"));
}

// An edit's build keeps what it printed of a file of every locale in pieces, for the next edit to take those it left
// alone, and to copy the records that stayed in the others; the pieces it does not hold are copied from the file that
// the edit before wrote, unless someone else wrote that since, or printed again.
TEST_F(IncrementalBuild, TakesTheCatalogsPiecesAndRecordsThatAnEditLeftAlone) {
    struct Case {
        std::string format;
        std::string file;
    };
    for (const auto& [format, file] : {Case{"apple_xcstrings", "Localizable.xcstrings"}, Case{"csv", "strings.csv"}}) {
        for (const std::string project : {"kept", "whole"}) {
            std::filesystem::remove_all(dir / project / "out");
            dir.write(project + "/tarvelin.toml",
                      "version = 1\n[project]\nname = \"app\"\nsource_format = \"fluent\"\nsource_locale = \"en\"\n"
                      "locales = [\"en\", \"de\"]\n" +
                          target_toml("catalog", format, "out/" + format));
        }
        // Some megabytes, several pieces of the catalog.
        const std::string filler(400, 'x');
        files = {{"en/main.ftl", {}}, {"de/main.ftl", {}}};
        for (int i = 0; i < 3000; ++i) {
            files[0].second.push_back(fmt::format("m{0} = Text {0} {1}", i, filler));
            files[1].second.push_back(fmt::format("m{0} = Text {0} de {1}", i, filler));
        }
        write_sources();
        // A whole build holds none of what it printed.
        EXPECT_EQ(build("kept").held_pieces, 0u) << format;
        const std::string catalog = "kept/out/" + format + "/" + file;
        // One key a step; before the fourth, someone else puts another catalog of the same size in its place, one of
        // its records not ours.
        for (const int edited : {1500, 2990, 0, 1500, 2990, 0}) {
            if (edited == 1500 && files[1].second[1500].starts_with("m1500 = Edited")) {
                std::string theirs = dir.read(catalog);
                const std::size_t record = theirs.find("Text 100 de x");
                ASSERT_NE(record, std::string::npos) << format;
                theirs[record + 12] = 'y';
                std::filesystem::rename(dir.write("kept/out/theirs", theirs), dir / catalog);
            }
            files[1].second[edited] = fmt::format("m{} = Edited {}", edited, files[1].second[edited].size());
            write_sources();
            const Built kept = build("kept");
            EXPECT_EQ(kept.outputs, build("whole").outputs) << format << " " << edited;
            // Only the piece of the key edited, however many edits came before.
            EXPECT_LE(kept.held_pieces, 1u) << format << " " << edited;
        }
        EXPECT_GT(dir.read(catalog).size(), std::size_t{2} << 20) << format;
    }
}

// A large sync waits for a whole build (`PeakWork`), so that their peaks of memory do not add up, and the build lets
// its parsed locales go for it; an edit's build, which writes only the edited locale, never holds a sync up.
TEST_F(IncrementalBuild, HoldsOffLargeSyncsWhileItBuildsWholeButNotWhileItWritesAnEditedLocale) {
    const Path root = dir / "kept";
    LastBuild last;
    std::vector<bool> held;
    // Targets are made, and handed on, side by side.
    std::mutex mutex;
    const auto hold = [&](std::chrono::milliseconds patience) {
        const bool holds = peak_work_holds_for(patience);
        const std::lock_guard lock(mutex);
        held.push_back(holds);
    };
    const TargetMade made = [&](const ProjectBoundary&, const TargetConfig&, const BuildReport&, std::size_t,
                                TargetCompileResult&) { hold(std::chrono::milliseconds(50)); };
    CompiledProject whole = must(compile_project_after(root, {}, {}, last, made));
    EXPECT_THAT(held, testing::Each(true));
    EXPECT_EQ(held.size(), target_formats().size());
    EXPECT_FALSE(peak_work_holds_for(std::chrono::seconds(5)));
    // All but the source locale.
    EXPECT_EQ(std::ranges::count_if(last.catalog.catalog.locales, &LocaleResource::unparsed), 3);

    last.report = std::make_shared<const BuildReport>(std::move(whole.report));
    held.clear();
    dir.write("kept/locales/de/main.ftl", "hello = Guten Tag\nbye = Tschüss { $name }\n");
    must(compile_project_after(root, {}, {}, last, [&](auto&&...) { hold(std::chrono::seconds(5)); }));
    EXPECT_THAT(held, testing::Each(false));
    EXPECT_FALSE(held.empty());

    // A whole build that nothing waited for keeps its parse for the next.
    LastBuild alone;
    must(compile_project_after(dir / "whole", {}, {}, alone));
    EXPECT_EQ(alone.catalog.catalog.locales.size(), 4u);
}

} // namespace
} // namespace tarvelin
