/*
 * Streams bytes through an OpenSSL digest context, with one flag carrying a failure at any step
 * through to an empty result at the end.
 */
#include "base/sha256.h"

#include "base/crypto.h"

#include <openssl/evp.h>

namespace tarvelin {

void Sha256::Free::operator()(evp_md_ctx_st* context) const {
    EVP_MD_CTX_free(context);
}

Sha256::Sha256() {
    // Looking the algorithm up costs more than hashing a few bytes.
    static const EVP_MD* const kAlgorithm = [] {
        init_crypto();
        return EVP_MD_fetch(nullptr, "SHA256", nullptr);
    }();
    context_.reset(EVP_MD_CTX_new());
    ok_ = kAlgorithm && context_ && EVP_DigestInit_ex(context_.get(), kAlgorithm, nullptr) == 1;
}

Sha256& Sha256::add(std::string_view bytes) {
    // The flag is tested first: after a failed setup the context may be null, and a later success
    // must not hide an earlier failure.
    ok_ = ok_ && EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) == 1;
    return *this;
}

std::optional<Sha256Digest> Sha256::finish() {
    Sha256Digest digest{};
    ok_ = ok_ && EVP_DigestFinal_ex(context_.get(), digest.data(), nullptr) == 1;
    return ok_ ? std::optional(digest) : std::nullopt;
}

} // namespace tarvelin
