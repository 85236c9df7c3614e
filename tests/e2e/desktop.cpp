/*
 * Drives the real program in end-to-end tests: starts it on a private virtual X display, finds its
 * windows and sends them input through command-line X tools, then reads back geometry, colours and
 * the accessibility tree. A desktop must first have its server's display number, because the
 * environment built from it is what the tools and launched programs run with. Tests then launch a
 * program, wait for a window by title and pass the returned id to the input and query methods.
 * Waiting goes through one polling helper, since servers, windows and titles appear at their own
 * pace.
 */
#include "e2e/desktop.h"

#include "base/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace tarvelin::test {

namespace {

// Found as the test starts: a rebuild while it runs replaces the test's file, and its link in /proc then leads nowhere.
const Path program = canonical_or_given("/proc/self/exe").parent_path() / "tarvelin";

} // namespace

// The reference stays valid for the whole run, as it names a namespace-scope constant.
const Path& program_path() {
    return program;
}

// The files are written under folder, but the session names them by absolute path under home, or
// under dir's own path when home is empty. So home must be where the program will see folder: with
// home "/home/u" the open project is "/home/u/app".
void write_german_session(const TempDir& dir, const Path& folder, const Path& home) {
    dir.write(folder / "app/tarvelin.toml", kAppConfig);
    dir.write(folder / "app/locales/en/main.ftl", "hello = Hello\nparty = Party\n");
    dir.write(folder / "app/locales/de/main.ftl", "hello = Hallo\nparty = Feier\n");
    // In the format string doubled braces come out as single JSON braces, and each {0} is replaced
    // by the home path.
    dir.write(folder / ".config/tarvelin/gui_settings.json",
              fmt::format(R"({{"layout": {{"window_bounds": {{"x": 0, "y": 0, "width": 1200, "height": 800}}}},
                   "session": {{"open_projects": [{{"root_dir": "{0}/app", "active_doc":
                   {{"kind": "source", "path": "{0}/app/locales/de/main.ftl"}}}}], "active_project": "{0}/app"}}}})",
                          (home.empty() ? dir.path() : home).native()));
}

// Tries the condition at least once and then every 50 ms, for about 30 seconds. The deadline is
// checked only between tries, so a slow condition can overrun it; an exception from the condition
// ends the wait at once.
bool eventually(const std::function<bool()>& condition) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

AccessibilityBus::AccessibilityBus() {
    // The closing newline shows that the address line is complete; reading earlier could pick up
    // half an address.
    if (!eventually([&] { return bus_.out().ends_with('\n'); }))
        throw std::runtime_error("no session bus: " + bus_.err());
    address_.emplace("DBUS_SESSION_BUS_ADDRESS", std::string(trim(bus_.out())));
}

ProcessResult read_tree(const Process& program, std::vector<std::string> arguments) {
    return read_tree(program.pid(), std::move(arguments));
}

// Puts the interpreter, the script and the pid in front of the caller's arguments. Unlike the
// desktop's own method, it passes no display environment.
ProcessResult read_tree(pid_t pid, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"/usr/bin/python3", (source_root() / "tests/e2e/accessible_tree.py").native(),
                                         std::to_string(pid)});
    return run(arguments);
}

ProcessResult Desktop::read_tree(const Process& program, std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"/usr/bin/python3", (source_root() / "tests/e2e/accessible_tree.py").native(),
                                         std::to_string(program.pid())});
    return run(arguments, on_display_);
}

Desktop::Desktop(const std::string& screen, std::vector<std::string> environment, bool window_manager)
    : server_({"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}) {
    // With "-displayfd 1" the server picks a free display and prints its number to standard
    // output, so the finished line gives both the number and the sign that it is ready.
    if (!eventually([&] { return server_.out().ends_with('\n'); }))
        throw std::runtime_error("no X server: " + server_.err());
    on_display_.environment = std::move(environment);
    // An output of "99\n" becomes DISPLAY=:99. This must be filled in before anything below runs,
    // as the window manager and xprop find the server through it.
    on_display_.environment.insert(on_display_.environment.end(), {"DISPLAY=:" + std::string(trim(server_.out())),
                                                                   "QT_QPA_PLATFORM=xcb", "LC_ALL=C.UTF-8"});
    if (!window_manager)
        return;
    window_manager_ = std::make_unique<Process>(std::vector<std::string>{"openbox", "--sm-disable"}, on_display_);
    // It is ready once it has claimed the screen's window manager selection.
    if (!eventually([&] {
            return contains(run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, on_display_).out, "window id");
        }))
        throw std::runtime_error("no window manager: " + window_manager_->err());
}

std::unique_ptr<Process> Desktop::launch(const Path& folder, std::vector<std::string> arguments,
                                         const std::vector<std::string>& wrapper) const {
    // The program goes in first and the wrapper then in front of it, so a wrapper {"env", "A=1"}
    // yields env A=1, the program, then its arguments.
    arguments.insert(arguments.begin(), program_path());
    arguments.insert(arguments.begin(), wrapper.begin(), wrapper.end());
    return std::make_unique<Process>(arguments,
                                     ProcessOptions{.folder = folder, .environment = on_display_.environment});
}

// Waits for a visible window whose title equals the given one exactly, and returns its id as text.
// If several match, the last one listed wins.
std::string Desktop::window(const std::string& title, std::optional<pid_t> pid) const {
    std::string found;
    std::vector<std::string> search{"xdotool", "search", "--onlyvisible"};
    if (pid)
        search.insert(search.end(), {"--pid", std::to_string(*pid)});
    search.insert(search.end(), {"--class", "tarvelin"});
    std::vector<std::string> seen;
    const auto look = [&] {
        // Cleared on each look, so the error lists only the windows seen in the last one.
        seen.clear();
        // Kept in a named string because the ids below are views into it; the match is copied into
        // found, which outlives it.
        const std::string ids = run(search, on_display_).out;
        for (const std::string_view id : split_lines(ids)) {
            seen.push_back(this->title(std::string(id)));
            if (seen.back() == title)
                found = id;
        }
        return !found.empty();
    };
    if (!eventually(look)) {
        const std::string shown = seen.empty() ? "none" : "\"" + join(seen, "\", \"") + "\"";
        throw std::runtime_error(fmt::format("no window titled {}; windows shown: {}", title, shown));
    }
    return found;
}

// An empty search result counts as gone, and so does a window that stays open under another title.
void Desktop::wait_gone(const std::string& title) const {
    const auto gone = [&] {
        const std::string ids = run({"xdotool", "search", "--onlyvisible", "--class", "tarvelin"}, on_display_).out;
        return std::ranges::none_of(split_lines(ids),
                                    [&](std::string_view id) { return this->title(std::string(id)) == title; });
    };
    if (!eventually(gone))
        throw std::runtime_error("the window titled " + title + " stays");
}

std::string Desktop::window(const std::string& title, Process& program) const {
    // Adds the program's state and output to the error, since a missing window often means that
    // the program ended early. Only an ended program is waited for, to get its exit status.
    try {
        return window(title, program.pid());
    } catch (const std::runtime_error& error) {
        const bool running = program.is_running();
        const ProcessResult printed = running ? ProcessResult{0, program.out(), program.err()} : program.wait();
        throw std::runtime_error(fmt::format("{}; the program {}, and printed:\n{}{}", error.what(),
                                             running ? "still runs" : fmt::format("ended with {}", printed.status),
                                             printed.out, printed.err));
    }
}

void Desktop::press(const std::string& window, const std::string& keys) const {
    // One xdotool call runs the whole chain, so the keys go out only after the focus has arrived
    // and a further 0.3 seconds have passed.
    output_of({"xdotool", "windowfocus", "--sync", window, "sleep", "0.3", "key", keys}, on_display_);
}

void Desktop::type(const std::string& window, const std::string& text) const {
    output_of({"xdotool", "windowfocus", "--sync", window, "sleep", "0.3", "type", "--delay", "30", text}, on_display_);
}

void Desktop::resize(const std::string& window, int width, int height) const {
    output_of({"xdotool", "windowsize", "--sync", window, std::to_string(width), std::to_string(height)}, on_display_);
}

void Desktop::click(const std::string& window, int x, int y) const {
    // Away first: "mousemove --sync" waits for a motion, and there is none when the pointer is there already.
    output_of({"xdotool", "mousemove", "0", "0", "mousemove", "--window", window, "--sync", std::to_string(x),
               std::to_string(y), "click", "1"},
              on_display_);
}

void Desktop::click_on(const Process& program, const std::string& name, const std::string& role) const {
    const ProcessResult place = read_tree(program, {"--where", name, role});
    const std::vector<std::string_view> centre = split_whitespace(place.out);
    // The script must succeed and print exactly two words, such as "640 400". They are used as
    // screen coordinates, as no window is given to mousemove.
    if (place.status != 0 || centre.size() != 2)
        throw std::runtime_error(place.err);
    output_of({"xdotool", "mousemove", "0", "0", "mousemove", "--sync", std::string(centre[0]), std::string(centre[1]),
               "click", "1"},
              on_display_);
}

std::pair<int, int> Desktop::position(const std::string& window) const {
    const auto [x, y, width, height] = geometry(window);
    return {x, y};
}

std::array<int, 4> Desktop::geometry(const std::string& window) const {
    const std::string geometry = output_of({"xdotool", "getwindowgeometry", "--shell", window}, on_display_);
    // Finds the label and parses the digits after it; std::stoi stops at the line's end.
    const auto number = [&](const std::string& name) {
        return std::stoi(geometry.substr(geometry.find(name) + name.size()));
    };
    return {number("\nX="), number("\nY="), number("WIDTH="), number("HEIGHT=")};
}

// Gives the outer rectangle as x, y, width and height, or nothing while the window has no frame
// extents. A client area at 101,120 of 800x600 with extents 1, 1, 20, 5 gives 100, 100, 802, 625.
std::optional<std::array<int, 4>> Desktop::frame_geometry(const std::string& window) const {
    // xwininfo, not xdotool: under a window manager xdotool counts the frame into the position twice.
    const std::string info = output_of({"xwininfo", "-id", window}, on_display_);
    const auto number = [&](const std::string& name) { return std::stoi(info.substr(info.find(name) + name.size())); };
    const int x = number("Absolute upper-left X:");
    const int y = number("Absolute upper-left Y:");
    const int width = number("Width:");
    const int height = number("Height:");
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom", once the window manager has framed the window.
    const std::string extents = run({"xprop", "-id", window, "_NET_FRAME_EXTENTS"}, on_display_).out;
    const auto equals = extents.find(" = ");
    if (equals == std::string::npos)
        return std::nullopt;
    std::array<int, 4> frame{};
    std::size_t at = equals + 3;
    for (int& side : frame) {
        side = std::stoi(extents.substr(at));
        // Steps over the comma and the space to the next number. After the fourth there is no
        // comma, but the loop ends before the position is used again.
        at = extents.find(',', at) + 2;
    }
    const auto [left, right, top, bottom] = frame;
    return std::array{x - left, y - top, width + left + right, height + top + bottom};
}

std::string Desktop::title(const std::string& window) const {
    return std::string(trim(run({"xdotool", "getwindowname", window}, on_display_).out));
}

pid_t Desktop::pid(const std::string& window) const {
    return std::stoi(output_of({"xdotool", "getwindowpid", window}, on_display_));
}

// Returns the id in decimal text like window(), so the two can be compared directly.
std::string Desktop::focused_window() const {
    return std::string(trim(run({"xdotool", "getwindowfocus"}, on_display_).out));
}

// The histogram lists every distinct colour in the window's image, so a single pixel is enough.
// The colour must be spelled as ImageMagick prints it, for example "#FF0000".
bool Desktop::shows_color(const std::string& window, std::string_view color) const {
    return contains(
        output_of({"import", "-silent", "-window", window, "-depth", "8", "-format", "%c", "histogram:info:-"},
                  on_display_),
        color);
}

} // namespace tarvelin::test
