#pragma once

#include "base/json.h"
#include "core/emitters/target_output.h"

#include <string>
#include <utility>

namespace tarvelin {

/// The object of a JSON file so far: the generated-file header as its first member, "$comment".
inline JsonObject start_json_file(const TargetOutput& output) {
    return {{"$comment", output.header()}};
}

/// The text of a JSON file.
inline std::string json_file_text(JsonObject root) {
    return to_pretty_json(Json(std::move(root))) + '\n';
}

} // namespace tarvelin
