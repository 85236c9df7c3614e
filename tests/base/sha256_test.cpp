#include "base/sha256.h"

#include <gtest/gtest.h>
#include <openssl/crypto.h>

#include <cstdlib>
#include <unistd.h>

namespace tarvelin {
namespace {

bool hashes() {
    const std::optional<Sha256Digest> digest = Sha256().add("abc").finish();
    return digest && (*digest)[0] == 0xba && (*digest)[31] == 0xad;
}

// Work in the background may still be hashing, or its thread ending, while the program exits. OpenSSL must not tear
// itself down under it: here a handler that runs after any the library registers itself still finds it standing.
TEST(Sha256, TheLibraryStillStandsWhileTheProgramExits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit([] { ::_exit(OPENSSL_init_crypto(0, nullptr) == 1 && hashes() ? 0 : 1); });
            if (!hashes())
                ::_exit(2);
            std::exit(3);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace tarvelin
