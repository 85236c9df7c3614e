#include "support/environment.h"

#include "base/environment.h"
#include "base/log.h"
#include "base/text.h"
#include "support/temp_dir.h"

#include <spdlog/spdlog.h>

#include <unistd.h>

#include <algorithm>

namespace tarvelin::test {
namespace {

void set_env(const std::string& name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

class PrivateHome : public testing::EmptyTestEventListener {
public:
    PrivateHome() { renew(); }

private:
    void OnTestStart(const testing::TestInfo&) override { renew(); }

    void renew() {
        home_.emplace();
        set_env("HOME", home_->path());
        set_env("TARVELIN_DATA_DIR", *home_ / "data");
        set_env("TARVELIN_LOCK_DIR", *home_ / "locks");
        set_env("XDG_RUNTIME_DIR", home_->path());
    }

    std::optional<TempDir> home_;
};

} // namespace

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* previous = std::getenv(name_.c_str()))
        previous_ = previous;
    set_env(name_, value);
}

ScopedEnv::~ScopedEnv() {
    set_env(name_, previous_);
}

void isolate_tests_from_user() {
    // The logger's registry is made by its first use: here, before any thread, rather than by the first worker that
    // logs while others do, which the thread sanitizer cannot see ordered inside the uninstrumented library.
    (void)spdlog::default_logger_raw();
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "USERPROFILE"})
        set_env(name, std::nullopt);
    set_env("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    testing::UnitTest::GetInstance()->listeners().Append(new PrivateHome);
    // As the program does first: the logging library makes its registry on first use, which threads that log at
    // once would otherwise race to.
    install_logging();
}

Path source_root() {
    return TARVELIN_SOURCE_ROOT;
}

Path test_data(const Path& relative) {
    return Path(env_value("TARVELIN_TEST_DATA").value_or(source_root() / "tests" / "data")) / relative;
}

bool has_tool(std::string_view name) {
    const std::string folders = env_value("PATH").value_or("");
    return std::ranges::any_of(split(folders, ':'), [&](std::string_view folder) {
        return ::access((Path(folder) / name).c_str(), X_OK) == 0;
    });
}

bool running_in_ci() {
    return env_value("CI") == "true";
}

} // namespace tarvelin::test
