/*
 * The function-local static runs OpenSSL's set-up once, however often this is called.
 */
#include "base/crypto.h"

#include <openssl/crypto.h>

namespace tarvelin {

void init_crypto() {
    [[maybe_unused]] static const int kInitialised = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

} // namespace tarvelin
