#include "core/importers/import.h"
#include "gui/model/project_files.h"
#include "gui/model/settings.h"
#include "support/faults/disk_faults.h"
#include "support/results.h"
#include "support/temp_dir.h"

#include <fmt/format.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

// Each writer of the user's files, with every call it makes to the disk failed in turn, or the process killed just
// before or after it: what is on disk is then the state before or the state after, never a file half written, the
// error is told, and a retry ends clean, taking away what a killed process left.

namespace tarvelin {
namespace {

using namespace test;
using Files = std::map<std::string, std::string>;

constexpr std::string_view kConfig = "version = 1\n[project]\nname = \"app\"\nsource_format = \"fluent\"\n"
                                     "source_locale = \"en\"\nlocales = [\"en\", \"de\"]\n";

void write_project(const TempDir& dir) {
    dir.write("app/tarvelin.toml", kConfig);
    dir.write("app/locales/en/main.ftl", "hello = Hello\n");
    dir.write("app/locales/de/main.ftl", "hello = Hallo\n");
    dir.write("app/locales/de/extra.ftl", "bye = Tschüss\n");
}

/// The project as the window opens it, which takes away what killed saves left beside its files.
Result<LoadedProject> opened(const TempDir& dir) {
    return LoadedProject::load(dir / "app/tarvelin.toml");
}

bool is_temporary(const std::string& name) {
    return name.find(".tarvelin.tmp") != std::string::npos;
}

Files without_temporaries(Files files) {
    std::erase_if(files, [](const auto& file) { return is_temporary(file.first); });
    return files;
}

/// Whether every file of `some` is in `all`, with the same bytes.
bool part_of(const Files& some, const Files& all) {
    return std::ranges::all_of(some, [&](const auto& file) {
        const auto found = all.find(file.first);
        return found != all.end() && found->second == file.second;
    });
}

struct Writer {
    std::string_view id;
    std::string_view name;
    std::function<void(const TempDir&)> prepare;
    std::function<Result<>(const TempDir&)> write;
    /// Opening the project again first, as the user would after a kill.
    bool reopens = false;
    /// Besides before and after, a state that loses nothing and that a failure part of the way may leave.
    std::function<bool(const Files& state, const Files& before, const Files& after)> also_whole;
};

const ImportResult& imported() {
    static const ImportResult result = [] {
        const TempDir input;
        const Path en = input.write("en.ftl", "hello = Hello\n");
        const Path de = input.write("de.ftl", "hello = Hallo\n");
        return must(import_sources(
            {.source_locale = "en",
             .selections = {{.path = en, .format = TargetFormat::Fluent}, {.path = de, .format = TargetFormat::Fluent}},
             .source_format = SourceFormat::Fluent}));
    }();
    return result;
}

/// A file of the user's at `notes`, beside the folder the import makes or in it.
void prepare_import(const TempDir& dir, const Path& notes) {
    dir.write(notes, "mine\n");
    (void)imported();
}

Result<> write_import(const TempDir& dir) {
    return write_imported_project(dir / "app", imported()).transform([](auto&&) {});
}

const std::vector<Writer>& writers() {
    static const std::vector<Writer> all{
        {.id = "SourceSave",
         .name = "the editor's save of a source",
         .prepare = write_project,
         .write =
             [](const TempDir& dir) {
                 return save_file(ProjectBoundary::of_project(dir / "app", {}), dir / "app/locales/de/main.ftl",
                                  "hello = Hallo!\n", Durability::Synced);
             },
         .reopens = true},
        {.id = "ConfigurationForm",
         .name = "the configuration's form",
         .prepare = write_project,
         .write =
             [](const TempDir& dir) {
                 return save_file(dir / "app/tarvelin.toml", fmt::format("{}strict = true\n", kConfig));
             },
         .reopens = true},
        {.id = "Settings",
         .name = "the settings",
         .prepare =
             [](const TempDir& dir) {
                 GuiSettings older;
                 older.recent_projects = {"/srv/older"};
                 must(older.save_to(dir / "settings/gui_settings.json"));
             },
         .write =
             [](const TempDir& dir) {
                 GuiSettings settings;
                 settings.recent_projects = {"/srv/app"};
                 return settings.save_to(dir / "settings/gui_settings.json");
             }},
        {.id = "LanguageDeletion",
         .name = "deleting a language",
         .prepare = write_project,
         .write = [](const TempDir& dir) -> Result<> {
             TRY_ASSIGN(LoadedProject project, opened(dir));
             TRY_ASSIGN(const DeletedLocale deleted, delete_target_locale(project, "de"));
             if (deleted.not_deleted)
                 return fail(TarvelinError::message(*deleted.not_deleted));
             return {};
         },
         // The language out of the configuration and some of its files still there: nothing is lost.
         .also_whole =
             [](const Files& state, const Files& before, const Files& after) {
                 Files rest = state;
                 return rest.erase("app/tarvelin.toml") == 1 &&
                        state.at("app/tarvelin.toml") == after.at("app/tarvelin.toml") && part_of(rest, before) &&
                        part_of(after, state);
             }},
        {.id = "ImportIntoANewFolder",
         .name = "an import into a new folder",
         .prepare = [](const TempDir& dir) { prepare_import(dir, "notes.txt"); },
         .write = write_import},
        {.id = "ImportIntoTheUsersFolder",
         .name = "an import into a folder of the user's",
         .prepare = [](const TempDir& dir) { prepare_import(dir, "app/notes.txt"); },
         .write = write_import,
         // A project not yet configured, whose files are each whole: the retry goes on from there.
         .also_whole =
             [](const Files& state, const Files&, const Files& after) {
                 return !state.contains("app/tarvelin.toml") && part_of(state, after);
             }},
    };
    return all;
}

struct Round {
    Files before;
    Files after;
};

/// What the writer does in a fresh folder undisturbed, checked for the order of its flushes and renames.
Round undisturbed(const Writer& writer, std::size_t& calls) {
    Round round;
    const TempDir dir;
    writer.prepare(dir);
    round.before = dir.snapshot();
    std::vector<DiskEvent> events;
    {
        const DiskFaults recording;
        must(writer.write(dir));
        calls = recording.calls();
        events = recording.events();
    }
    EXPECT_EQ(unflushed_publication(events), std::nullopt) << writer.name;
    round.after = dir.snapshot();
    EXPECT_NE(round.after, round.before) << writer.name;
    return round;
}

bool whole(const Writer& writer, const Files& state, const Round& round) {
    return state == round.before || state == round.after ||
           (writer.also_whole && writer.also_whole(state, round.before, round.after));
}

std::string_view fault_name(Fault fault) {
    constexpr std::array<std::string_view, 5> kNames{"EIO", "ENOSPC", "a short write", "a kill before", "a kill after"};
    return kNames[static_cast<std::size_t>(fault)];
}

class DurableWrites : public testing::TestWithParam<std::size_t> {};

TEST_P(DurableWrites, EveryCallFailedOrKilledLeavesTheFilesWholeAndARetryClean) {
    const Writer& writer = writers()[GetParam()];
    std::size_t calls = 0;
    const Round round = undisturbed(writer, calls);
    ASSERT_GT(calls, 0U) << writer.name;
    for (std::size_t at = 1; at <= calls; ++at) {
        for (const Fault fault : {Fault::Eio, Fault::NoSpace, Fault::ShortWrite, Fault::KillBefore, Fault::KillAfter}) {
            const std::string where = fmt::format("{}: {} at call {} of {}", writer.name, fault_name(fault), at, calls);
            const TempDir dir;
            writer.prepare(dir);
            if (fault == Fault::KillBefore || fault == Fault::KillAfter) {
                const pid_t child = ::fork();
                if (child == 0) {
                    const DiskFaults faults(at, fault);
                    _exit(writer.write(dir) ? 0 : 1);
                }
                int status = 0;
                ::waitpid(child, &status, 0);
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << where;
                EXPECT_TRUE(whole(writer, without_temporaries(dir.snapshot()), round)) << where;
            } else {
                Result<> written = fail(TarvelinError::message("not run"));
                {
                    const DiskFaults faults(at, fault);
                    written = writer.write(dir);
                }
                const Files state = without_temporaries(dir.snapshot());
                if (fault == Fault::ShortWrite || written) {
                    // A call whose failure does not matter, such as removing a temporary that is not there.
                    EXPECT_TRUE(written) << where << ": " << error_text(written);
                    EXPECT_EQ(state, round.after) << where;
                } else {
                    EXPECT_TRUE(whole(writer, state, round)) << where;
                    EXPECT_THAT(written.error().full_text(),
                                testing::HasSubstr(std::strerror(fault == Fault::Eio ? EIO : ENOSPC)))
                        << where;
                }
            }
            if (writer.reopens) {
                ASSERT_TRUE(opened(dir)) << where;
            }
            const Result<> retried = writer.write(dir);
            EXPECT_TRUE(retried) << where << ": " << error_text(retried);
            const Files end = dir.snapshot();
            EXPECT_TRUE(whole(writer, end, round) && end != round.before) << where;
            EXPECT_FALSE(std::ranges::any_of(end, [](const auto& file) { return is_temporary(file.first); })) << where;
        }
    }
}

// The language is out of the configuration whatever fails after: a file that could not be deleted is named, with what
// was, and a folder whose removal failed once is tried again.
TEST(LanguageDeletion, SaysWhatItCouldNotDeleteAndTriesAFolderAgain) {
    const auto removal_of = [](const std::vector<DiskEvent>& events, std::string_view name) {
        const auto found = std::ranges::find_if(
            events, [&](const DiskEvent& event) { return event.call == DiskCall::Remove && event.name == name; });
        return found == events.end() ? 0 : static_cast<std::size_t>(found - events.begin()) + 1;
    };
    std::vector<DiskEvent> events;
    {
        const TempDir dir;
        write_project(dir);
        LoadedProject project = must(opened(dir));
        const DiskFaults recording;
        must(delete_target_locale(project, "de"));
        events = recording.events();
    }
    struct Case {
        std::string_view failed;
        std::optional<std::string> told;
    };
    for (const Case& expected :
         {Case{"extra.ftl", "'de' is no longer in {0}/app/tarvelin.toml, but not all of its files could "
                            "be deleted: deleted 1 of 2 files; failed to delete "
                            "{0}/app/locales/de/extra.ftl: I/O error at {0}/app/locales/de/extra.ftl: "
                            "Input/output error"},
          Case{"de", std::nullopt}}) {
        const TempDir dir;
        write_project(dir);
        LoadedProject project = must(opened(dir));
        const std::size_t at = removal_of(events, expected.failed);
        ASSERT_NE(at, 0U) << expected.failed;
        Result<DeletedLocale> deleted = fail(TarvelinError::message("not run"));
        {
            const DiskFaults faults(at, Fault::Eio);
            deleted = delete_target_locale(project, "de");
        }
        ASSERT_TRUE(deleted) << expected.failed;
        EXPECT_EQ(deleted->not_deleted,
                  expected.told ? std::optional(fmt::format(fmt::runtime(*expected.told), dir.path().native()))
                                : std::nullopt);
        EXPECT_THAT(project.config.project.locales, testing::ElementsAre("en"));
        EXPECT_FALSE(path_exists(dir / "app/locales/de/main.ftl"));
        EXPECT_EQ(path_exists(dir / "app/locales/de"), expected.told.has_value()) << expected.failed;
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, DurableWrites, testing::Range<std::size_t>(0, writers().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return std::string(writers()[info.param].id);
                         });

} // namespace
} // namespace tarvelin
