#include "support/environment.h"
#include "support/process.h"
#include "support/projects/awkward_project.h"
#include "support/results.h"

namespace tarvelin::test {
namespace {

// Debian's, which needs no toolchain set up in the home folder as a rustup proxy earlier on the path would.
constexpr const char* kRustc = "/usr/bin/rustc";

TEST(Rustc, CompilesTheKeyConstantsOfKeysThatMeet) {
    REQUIRE_AVAILABLE(path_exists(kRustc), "rustc");
    for (const SourceFormat syntax : {SourceFormat::Mf2, SourceFormat::Fluent}) {
        SCOPED_TRACE(format_info(syntax).name);
        // `a-b`, `a_b` and `a.b` (or the attribute `b` of `a`) meet as A_B, `self` and `Self` as SELF.
        std::vector<LocaleText> sources = awkward_sources(syntax);
        sources[0].text += "self = lower\nSelf = upper\n";
        const TempDir folder;
        compile(catalog_of(syntax, sources), TargetFormat::RustKeys).write_to(folder);
        folder.write("main.rs", R"(#[path = "rust_keys.rs"]
mod keys;
fn main() {
    println!("{} {} {:?} {} {}", keys::A_B, keys::A_B_2, keys::A_B_3, keys::SELF, keys::SELF_2);
}
)");
        output_of({kRustc, "--edition", "2021", "main.rs", "-o", "main"}, {.folder = folder.path()});
        EXPECT_EQ(output_of({folder.path() / "main"}), syntax == SourceFormat::Fluent
                                                           ? "a-b a_b (\"a\", \"b\") self Self\n"
                                                           : "a-b a_b \"a.b\" self Self\n");
    }
}

} // namespace
} // namespace tarvelin::test
