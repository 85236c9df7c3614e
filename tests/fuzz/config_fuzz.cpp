// A project or workspace file: any bytes give a configuration or an error, and what loads writes out and back.

#include "core/config/config.h"
#include "core/config/workspace.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvelin;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)WorkspaceConfig::from_toml_str(text, "tarvelin.toml");
    Result<TarvelinConfig> config = TarvelinConfig::from_toml_str(text, "tarvelin.toml");
    if (!config || !config->normalize_and_validate())
        return 0;
    const Result<std::string> written = config->to_toml_string();
    if (!written || !TarvelinConfig::from_toml_str(*written, "tarvelin.toml"))
        std::abort();
    return 0;
}
