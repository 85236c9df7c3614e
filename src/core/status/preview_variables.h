#pragma once

#include "core/model/ir.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// A variable of a previewed message, with a sample value to start from.
struct MessageVariableSpec {
    std::string name;
    std::string default_value;
    /// The keys the message selects on, offered as values.
    std::vector<std::string> options;
    bool is_number = false;
    bool operator==(const MessageVariableSpec&) const = default;
};

/// What a message's uses of a variable say about it.
struct CollectedVar {
    std::vector<std::string> select_keys{};
    bool numeric = false;
    bool date = false;
    bool time = false;
};

struct SampleValue {
    std::string text;
    bool is_number = false;
};

/// The variables of a pattern and of everything it refers to in `resource`, in order of first use.
std::vector<MessageVariableSpec> inspect_pattern_variables(const Pattern& pattern, const LocaleResource& resource);

/// A plausible value, going by the variable's uses first and by its name second.
SampleValue infer_default_for_variable(std::string_view name, const CollectedVar& uses);

} // namespace tarvelin
