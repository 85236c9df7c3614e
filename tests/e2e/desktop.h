#pragma once

#include "support/environment.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

#define REQUIRE_DESKTOP()                                                                                              \
    REQUIRE_TOOL("Xvfb");                                                                                              \
    REQUIRE_TOOL("xdotool");                                                                                           \
    REQUIRE_TOOL("import")

#define REQUIRE_WINDOW_MANAGER()                                                                                       \
    REQUIRE_DESKTOP();                                                                                                 \
    REQUIRE_TOOL("openbox");                                                                                           \
    REQUIRE_TOOL("xwininfo");                                                                                          \
    REQUIRE_TOOL("xprop")

#define REQUIRE_SCREEN_READER()                                                                                        \
    REQUIRE_DESKTOP();                                                                                                 \
    REQUIRE_TOOL("dbus-daemon");                                                                                       \
    REQUIRE_AVAILABLE(run({"/usr/bin/python3", "-c", "import pyatspi"}).status == 0, "python3-pyatspi")

namespace tarvelin::test {

/// The configuration of the Fluent project "app": English and German, with an ICU target "web" in out/.
inline constexpr std::string_view kAppConfig = "version = 1\n[project]\nname = \"app\"\nsource_format = \"fluent\"\n"
                                               "source_locale = \"en\"\nlocales = [\"en\", \"de\"]\n"
                                               "[[targets]]\nid = \"web\"\nformat = \"icu_v1\"\noutput = \"out\"\n";

/// Writes into `dir`, or into `folder` below it, the Fluent project "app" in English and German with a web target, and
/// a session that shows its German file in a window at a known place, for a program whose home is `dir` or, when
/// given, `home`.
void write_german_session(const TempDir& dir, const Path& folder = {}, const Path& home = {});

/// The program under test, beside the test's own file.
const Path& program_path();

/// Polls until `condition` holds, and tells whether it came to within half a minute.
[[nodiscard]] bool eventually(const std::function<bool()>& condition);

/// A session bus of the test's own, on which the programs it starts and the script find the accessibility bus, and
/// which they are asked to speak on.
class AccessibilityBus {
public:
    AccessibilityBus();

private:
    Process bus_{{"dbus-daemon", "--session", "--nofork", "--print-address=1"}};
    std::optional<ScopedEnv> address_;
    ScopedEnv always_on_{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"};
    ScopedEnv accessibility_{"QT_ACCESSIBILITY", "1"};
};

/// What a screen reader finds in the program: see accessible_tree.py for the arguments and the lines it prints.
ProcessResult read_tree(const Process& program, std::vector<std::string> arguments);
/// The same for the program with the process id `pid`.
ProcessResult read_tree(pid_t pid, std::vector<std::string> arguments);

/// A private X server on which the real program runs and is worked with real keys.
class Desktop {
public:
    /// A screen such as "1366x768x24"; the programs started on it get `environment` besides, such as a scale. With
    /// `window_manager`, one frames the windows, with a title bar, as a desktop's does.
    explicit Desktop(const std::string& screen = "1600x1000x24", std::vector<std::string> environment = {},
                     bool window_manager = false);

    /// Starts the program in `folder`; through `wrapper`, when given, a command that runs the program it is handed.
    std::unique_ptr<Process> launch(const Path& folder, std::vector<std::string> arguments = {},
                                    const std::vector<std::string>& wrapper = {}) const;

    /// The id of the window with exactly this title, once it shows; only of the process `pid` when given.
    std::string window(const std::string& title, std::optional<pid_t> pid = std::nullopt) const;
    /// Waits until no window with exactly this title shows.
    void wait_gone(const std::string& title) const;
    /// The same for the window of `program`; if none shows, the error tells whether the program still runs and what
    /// it printed.
    std::string window(const std::string& title, Process& program) const;
    /// Focuses a window and presses keys such as "ctrl+n".
    void press(const std::string& window, const std::string& keys) const;
    /// Types text into the focused widget of a window, as a person would.
    void type(const std::string& window, const std::string& text) const;
    void resize(const std::string& window, int width, int height) const;
    /// Clicks at a point given relative to the window.
    void click(const std::string& window, int x, int y) const;
    /// Clicks the middle of the enabled element that a screen reader knows by `name` and, when given, by `role` (such
    /// as "push button"), once it can be seen and stays in place.
    void click_on(const Process& program, const std::string& name, const std::string& role = {}) const;
    std::pair<int, int> position(const std::string& window) const;
    /// Left, top, width and height on the screen.
    std::array<int, 4> geometry(const std::string& window) const;
    /// The same for the window with the frame that the window manager put round it, title bar included; none until
    /// it has framed the window.
    std::optional<std::array<int, 4>> frame_geometry(const std::string& window) const;
    std::string title(const std::string& window) const;
    /// The id of the process that shows the window.
    pid_t pid(const std::string& window) const;
    /// The window that has the keyboard focus.
    std::string focused_window() const;
    /// What a screen reader finds in the program, for the arguments of accessible_tree.py that press keys on this
    /// screen (--tab and --events).
    ProcessResult read_tree(const Process& program, std::vector<std::string> arguments) const;
    /// Whether some pixel of the window has a colour such as "#2E3440".
    bool shows_color(const std::string& window, std::string_view color) const;

private:
    Process server_;
    ProcessOptions on_display_;
    std::unique_ptr<Process> window_manager_;
};

} // namespace tarvelin::test
