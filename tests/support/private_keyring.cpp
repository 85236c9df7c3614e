/*
 * Starts a private D-Bus daemon and then a keyring daemon on it, waiting for each to show its name
 * on the bus before going on. If either does not appear the constructor throws, and the members
 * already built are destroyed, which kills the daemons.
 */
#include "support/private_keyring.h"

#include "base/text.h"

#include <thread>

namespace tarvelin::test {
namespace {

/// Unlike the desktop's configuration this one can start no services, such as a second, locked keyring.
Path write_bus_config(const TempDir& folder) {
    // The socket path must be the one the constructor puts in DBUS_SESSION_BUS_ADDRESS, or clients
    // would look for the bus elsewhere.
    return folder.write("bus.conf", "<busconfig><listen>unix:path=" + (folder / "bus").string() + R"(</listen>
        <policy context="default"><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/></policy>
        </busconfig>)");
}

// Polls up to 1,500 times with 20 ms between, so it gives up after 30 seconds at the earliest. The
// exit status of dbus-send is not looked at: while the bus is not up yet the output lacks the
// name, and the loop goes on.
void wait_for_name(const std::string& name) {
    for (int attempt = 0; attempt < 1500; ++attempt) {
        const ProcessResult names = run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                                         "org.freedesktop.DBus.ListNames"});
        if (contains(names.out, name))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error(name + " did not appear on the private bus");
}

} // namespace

PrivateKeyring::PrivateKeyring()
    : address_("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder_ / "bus").string()),
      bus_({"dbus-daemon", "--nofork", "--config-file=" + write_bus_config(folder_).string()}) {
    // The bus owns this name itself, so seeing it proves that the bus answers. The keyring is
    // started only then, since it must connect to the bus to claim its own name.
    wait_for_name("org.freedesktop.DBus");
    keyring_.emplace(
        std::vector<std::string>{"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
        ProcessOptions{.input = "password"});
    wait_for_name("org.freedesktop.secrets");
}

} // namespace tarvelin::test
