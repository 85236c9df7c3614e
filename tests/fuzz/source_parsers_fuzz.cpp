// Both source syntaxes, through the parsers the build uses: any bytes give entries and diagnostics.

#include "core/parser/source_parser.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvelin;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const SourceFormat format : {SourceFormat::Mf2, SourceFormat::Fluent}) {
        const ParsedSourceFile file = source_parser_for(format).parse_file(text, "fuzz", "en");
        (void)file;
    }
    return 0;
}
