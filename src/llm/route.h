#pragma once

#include "llm/dialect.h"
#include "llm/kind.h"

#include <string_view>

namespace tarvelin::llm {

/// How one model is reached at its provider's base URL.
struct Route {
    const Dialect& dialect;
    std::string_view prefix; ///< Stands between the base URL and the dialect's paths.
};

/// The route for chatting with a model, or, without a model name, for listing the models.
Route route_for(ModelId model);

} // namespace tarvelin::llm
