// Glossary exchange files of every kind: any bytes give terms or an error.

#include "core/storage/glossaries/glossary_io.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvelin;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const GlossaryExchangeFormat format : {GlossaryExchangeFormat::Csv, GlossaryExchangeFormat::Tsv,
                                                GlossaryExchangeFormat::Tbx, GlossaryExchangeFormat::Json})
        (void)glossary_io::parse_glossary_str(format, text, "en", GlossaryKind::Protected);
    return 0;
}
