// Stored documents: the first byte picks the chunk type, the rest is its body, framed with a correct checksum so
// that the reader gets past it. Whatever loads is read, edited, saved and loaded again.

#include "lattiq/autocommit.h"
#include "lattiq/storage/chunk.h"

#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lattiq;
    // A refused load is logged as an error; here that is the common case.
    static const bool quiet = (spdlog::set_level(spdlog::level::off), true);
    (void)quiet;
    if (size == 0)
        return 0;
    const auto type = static_cast<ChunkType>(data[0] % 4);
    const Chunk chunk = Chunk::make(type, ByteView(data + 1, size - 1));
    Result<AutoCommit> loaded = AutoCommit::load(chunk.bytes());
    if (!loaded)
        return 0;
    AutoCommit& document = *loaded;
    for (const std::string& key : document.keys(ExId{}))
        (void)document.get(ExId{}, Prop(key));
    (void)document.put(ExId{}, Prop(std::string("fuzz")), ScalarValue(std::string("x")));
    document.commit();
    const Bytes saved = document.save();
    (void)AutoCommit::load(saved);
    return 0;
}
