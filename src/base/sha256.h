#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string_view>

struct evp_md_ctx_st;

namespace tarvelin {

/// A SHA-256 digest.
using Sha256Digest = std::array<unsigned char, 32>;

/// SHA-256 of what is added, in turn.
class Sha256 {
public:
    Sha256();
    Sha256& add(std::string_view bytes);
    /// None if the library failed, once; after `finish` nothing more is added.
    std::optional<Sha256Digest> finish();

private:
    struct Free {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> context_;
    bool ok_ = false;
};

} // namespace tarvelin
