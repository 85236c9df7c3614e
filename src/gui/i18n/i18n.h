#pragma once

#include "core/model/formats.h"
#include "core/status/localizer.h"

#include <string>
#include <string_view>

// The interface strings of en.ftl. Any thread may ask for them.

namespace tarvelin {

/// The text of a message; the id itself if there is no such message or it needs arguments.
std::string t(std::string_view id);

/// The text of a message with its arguments: `tf("status-errors", {{"count", 3}})`. The id if one is missing.
std::string tf(std::string_view id, const MessageArgs& args);

std::string source_format_label(SourceFormat format);
std::string target_format_label(TargetFormat format);

} // namespace tarvelin
