/*
 * Reads nested JSON without checks at each step: whatever is missing leads to one shared null
 * value, so a chain of lookups never meets a null pointer. Nothing is copied, so the JSON must
 * outlive the view and the text and spans taken from it.
 */
#pragma once

#include "base/json.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace tarvelin::llm {

/// Walks a provider's JSON, in which any member may be missing, null or of a surprising type:
/// all of those read as empty.
class JsonView {
public:
    JsonView() = default;
    JsonView(const Json& value) : value_(&value) {} // NOLINT(google-explicit-constructor)

    // Only null and missing values are false; 0, false and "" count as present.
    explicit operator bool() const { return !value_->is_null(); }
    const Json& value() const { return *value_; }

    JsonView operator[](std::string_view key) const {
        const Json* member = value_->is_object() ? value_->get_object().if_contains(key) : nullptr;
        return member != nullptr ? JsonView(*member) : JsonView();
    }

    std::span<const Json> items() const {
        if (!value_->is_array())
            return {};
        return {value_->get_array().data(), value_->get_array().size()};
    }

    JsonView first() const { return items().empty() ? JsonView() : JsonView(items().front()); }

    std::string_view text() const {
        return value_->is_string() ? std::string_view(value_->get_string()) : std::string_view();
    }

    // Negative and fractional numbers read as 0: 12 gives 12, while -5 and 2.0 give 0.
    std::uint64_t count() const {
        return value_->is_int64() && value_->get_int64() > 0 ? static_cast<std::uint64_t>(value_->get_int64()) : 0;
    }

    bool flag() const { return value_->is_bool() && value_->get_bool(); }

private:
    static inline const Json kNull;
    const Json* value_ = &kNull;
};

} // namespace tarvelin::llm
