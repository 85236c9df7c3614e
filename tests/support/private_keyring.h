#pragma once

#include "support/environment.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tarvelin::test {

/// A session bus with a real, unlocked and empty Secret Service, which this process and the programs
/// it starts use while this lives. Needs `REQUIRE_TOOL("gnome-keyring-daemon")`.
class PrivateKeyring {
public:
    PrivateKeyring();

private:
    TempDir folder_;
    ScopedEnv address_;
    Process bus_;
    std::optional<Process> keyring_;
};

} // namespace tarvelin::test
