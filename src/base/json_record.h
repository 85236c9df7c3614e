#pragma once

#include "base/json.h"
#include "base/ordered_map.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

/// The `Json` error for a value that is not `expected`, such as "a string".
TarvelinError json_type_error(const Json& value, std::string_view expected);

/// Reads the fields of a record from a JSON object by name, or from an array in the order they are asked for. No
/// value is converted, unknown members are skipped, and `finish` reports the first fault.
class JsonRecord {
public:
    JsonRecord(const Json& value, std::string_view type_name);

    /// The raw value of a field; null if it is absent.
    const Json* find(std::string_view name);
    /// Like `find`, but absence is a fault.
    const Json* require(std::string_view name);

    std::string text(std::string_view name);
    /// Absent and null are both none.
    std::optional<std::string> optional_text(std::string_view name);
    bool flag(std::string_view name, bool if_absent);
    /// An object of strings; empty if absent.
    OrderedMap<std::string, std::string> text_map(std::string_view name);

    Result<> finish() const;

private:
    std::string as_text(const Json& value);
    void note(TarvelinError fault);

    const Json& value_;
    std::string expectation_;
    std::size_t fields_read_ = 0;
    bool array_too_short_ = false;
    std::optional<TarvelinError> fault_;
};

} // namespace tarvelin
