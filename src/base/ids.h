#pragma once

#include <string>

namespace tarvelin {

/// A random (version 4) UUID in lower case.
std::string new_uuid();

} // namespace tarvelin
