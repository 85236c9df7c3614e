// Every import reader that reads a file's text: the first byte picks the format, the rest is the file.

#include "base/utf8.h"
#include "core/importers/reader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

const std::vector<tarvelin::TargetFormat>& text_formats() {
    static const std::vector<tarvelin::TargetFormat> formats = [] {
        std::vector<tarvelin::TargetFormat> found;
        for (const tarvelin::FormatInfo& info : tarvelin::target_formats()) {
            const tarvelin::ReaderInfo& reader = tarvelin::import_reader(info.format);
            if (reader.read && !reader.reads_path)
                found.push_back(info.format);
        }
        return found;
    }();
    return formats;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvelin;
    if (size == 0)
        return 0;
    const TargetFormat format = text_formats()[data[0] % text_formats().size()];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The loader hands readers valid UTF-8 only.
    if (!is_valid_utf8(text))
        return 0;
    for (const SourceFormat source : {SourceFormat::Mf2, SourceFormat::Fluent}) {
        StemLocales stem;
        std::vector<CompilerDiagnostic> diagnostics;
        ReaderContext context("fuzz/de/messages", text, std::string("de"), format, source, stem, diagnostics);
        (void)import_reader(format).read(context);
    }
    return 0;
}
