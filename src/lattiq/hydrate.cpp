/*
 * Builds in-memory values from document values and answers how they read and how much room they
 * take inside a sequence, with the texts for patches that do not fit. Width rests on `as_text`, so
 * both agree on what an element of a text shows.
 */
#include "lattiq/hydrate.h"

#include <fmt/core.h>

namespace lattiq::hydrate {

Value Value::from(lattiq::Value value, TextEncoding encoding) {
    if (auto* scalar = std::get_if<ScalarValue>(&value))
        return {std::move(*scalar)};
    switch (std::get<ObjType>(value)) {
    case ObjType::List: return {List()};
    case ObjType::Text: return {Text{ConcreteTextValue("", encoding), {}}};
    case ObjType::Map:
    case ObjType::Table: break;
    }
    return {Map()};
}

const ScalarValue* Value::scalar() const {
    return std::get_if<ScalarValue>(&content);
}

std::string_view Value::as_text() const {
    // `std::get_if` accepts the null that `scalar()` gives for an object, so objects and
    // non-string scalars both end at the replacement character. The view of a string points into
    // this value and must not outlive it.
    const auto* text = std::get_if<std::string>(scalar());
    return text != nullptr ? *text : kObjectReplacement;
}

size_t Value::width(ObjType sequence, TextEncoding encoding) const {
    return sequence == ObjType::Text ? lattiq::width(encoding, as_text()) : 1;
}

std::string to_string(HydrateError error, std::string_view argument) {
    // Indexed by the enum's value, so the order must match `HydrateError`. Texts without a
    // placeholder ignore the argument.
    static constexpr std::array kTexts = {
        "general failure",
        "invalid index {} for sequence",
        "invalid key {} for map",
        "increment of a non-counter",
        "invalid op applied to map",
        "invalid op appied to list",
        "invalid op applied to map: {}",
        "invalid prop in patch: {}",
        "invalid encoding for text value",
    };
    return fmt::format(fmt::runtime(kTexts.at(static_cast<size_t>(error))), argument);
}

} // namespace lattiq::hydrate
