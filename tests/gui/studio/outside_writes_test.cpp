#include "gui/studio/source_document.h"

#include "support/results.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <random>
#include <thread>

namespace tarvelin {
namespace {

using namespace test;
using namespace std::chrono_literals;

/// Short enough for a run of many writes, and still some ticks of the kernel's clock.
constexpr Settling kSettling{40, 160};

/// The file's lines as the user and the other program made them: the user types into lines "u…", the other program
/// rewrites and adds lines "o…", so that their changes never meet and the whole text is known.
struct Lines {
    std::vector<std::string> lines;

    std::string text() const {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }
};

void write_whole(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(descriptor, bytes.data(), bytes.size());
        ASSERT_GT(wrote, 0);
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

bool same_file(int descriptor, const Path& path) {
    struct stat open {
    }, named{};
    return ::fstat(descriptor, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_ino == named.st_ino;
}

class OutsideWrites : public testing::Test {
protected:
    /// What the editor shows takes what the document made, as the window's editor does.
    void take() {
        shown = document.editor_text();
        document.taken();
    }
    /// A key typed at the end of the user's line `line`, and its save.
    void type(std::size_t line, std::string_view keys) {
        model.lines[line] += keys;
        const std::string start = fmt::format("u{} = ", line / 2);
        const std::size_t at = shown.find(start);
        ASSERT_NE(at, std::string::npos) << shown;
        shown.insert(shown.find('\n', at), keys);
        (void)document.save(shown);
        take();
    }
    /// What the window does once the other program may be done: it reads the file, and saves what was typed.
    void settle() {
        std::this_thread::sleep_for(std::chrono::milliseconds(kSettling.emptied_ms + 30));
        document.load(file);
        take();
        (void)document.save(shown);
        take();
    }

    TempDir dir;
    Path file = dir / "app/main.ftl";
    Lines model;
    std::string shown;
    SourceDocument document{now_millis, kSettling};
};

TEST_F(OutsideWrites, NoKeyAndNoOutsideChangeIsLostDoubledOrMovedHoweverTheFileIsWritten) {
    for (const unsigned seed : {7901U, 7902U}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        model.lines.clear();
        for (int line = 0; line < 4; ++line) {
            model.lines.push_back(fmt::format("u{} = user", line));
            model.lines.push_back(fmt::format("o{} = other", line));
        }
        dir.write("app/main.ftl", model.text());
        document.load(file);
        take();
        int outside = 0;
        const auto user_line = [&] { return 2 * (random() % 4); };
        const auto keys = [&] { return std::string(1 + random() % 3, static_cast<char>('a' + random() % 6)); };
        for (int step = 0; step < 30; ++step) {
            SCOPED_TRACE(step);
            const unsigned kind = random() % 7;
            if (kind < 2) {
                type(user_line(), keys());
                ASSERT_EQ(dir.read("app/main.ftl"), model.text());
                ASSERT_EQ(shown, model.text());
                continue;
            }
            // The other program's change: a line of its own rewritten, or one added, as appending can only add.
            const bool append = kind == 4 || random() % 2 == 0;
            const std::size_t rewritten = 1 + 2 * (random() % 4);
            const std::string line = fmt::format("o{} = {} {}", rewritten, append ? "added" : "changed", outside++);
            const auto change = [&](Lines& lines) {
                append ? lines.lines.push_back(line) : void(lines.lines[rewritten] = line);
            };
            Lines theirs = model;
            change(theirs);
            switch (kind) {
            case 2: {
                // In place, as `cmd > file`: emptied, then written after a pause, keys typed and the change told
                // meanwhile. Nothing is written over the file while its writer holds it.
                change(model);
                const int out = ::open(file.c_str(), O_WRONLY | O_TRUNC);
                ASSERT_GE(out, 0);
                document.load(file);
                take();
                ASSERT_FALSE(shown.empty()) << "an emptied file is not shown";
                if (random() % 2 == 0) {
                    type(user_line(), keys());
                    EXPECT_TRUE(document.waiting_for_file());
                    EXPECT_TRUE(same_file(out, file)) << "the writer's file is not replaced";
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(random() % 100));
                write_whole(out, theirs.text().substr(0, theirs.text().size() / 2));
                document.load(file);
                take();
                std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
                write_whole(out, theirs.text().substr(theirs.text().size() / 2));
                ::close(out);
                break;
            }
            case 3:
                change(model);
                dir.write("app/.main.ftl.new", theirs.text());
                std::filesystem::rename(dir / "app/.main.ftl.new", file);
                break;
            case 4: {
                change(model);
                const int out = ::open(file.c_str(), O_WRONLY | O_APPEND);
                ASSERT_GE(out, 0);
                write_whole(out, line + "\n");
                ::close(out);
                break;
            }
            case 5: {
                // Deleted, keys typed while it is away, then made again: by the other program, with its change but
                // not the keys, or by the user, as the editor holds it.
                std::filesystem::remove(file);
                document.load(file);
                take();
                ASSERT_TRUE(document.editor_file()->gone);
                EXPECT_TRUE(document.unsaved());
                type(user_line(), keys());
                EXPECT_FALSE(std::filesystem::exists(file)) << "not made again unasked";
                if (random() % 2 == 0) {
                    EXPECT_TRUE(must(document.recreate()));
                } else {
                    change(model);
                    dir.write("app/main.ftl", theirs.text());
                }
                break;
            }
            default: {
                // Checked out: a new file, written in two pieces, keys typed between.
                change(model);
                std::filesystem::remove(file);
                const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                ASSERT_GE(out, 0);
                document.load(file);
                take();
                write_whole(out, theirs.text().substr(0, theirs.text().size() / 3));
                if (random() % 2 == 0)
                    type(user_line(), keys());
                write_whole(out, theirs.text().substr(theirs.text().size() / 3));
                ::close(out);
                break;
            }
            }
            settle();
            ASSERT_EQ(dir.read("app/main.ftl"), model.text());
            ASSERT_EQ(shown, model.text());
            EXPECT_EQ(document.conflicts(), 0U);
            EXPECT_FALSE(document.waiting_for_file());
        }
        document.clear();
        std::filesystem::remove(file);
    }
}

} // namespace
} // namespace tarvelin
