#pragma once

#include "gui/ai/keystore.h"
#include "llm/client.h"

#include <memory>
#include <optional>

namespace tarvelin {

/// Where a window's assistant finds its keys and providers; the desktop's when left empty.
struct AssistantServices {
    std::shared_ptr<KeyStore> keys;
    std::optional<llm::BaseUrls> base_urls;
};

} // namespace tarvelin
