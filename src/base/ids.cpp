/*
 * Draws random bytes through libuuid and returns them as 36 lower-case characters.
 */
#include "base/ids.h"

#include <uuid/uuid.h>

namespace tarvelin {

std::string new_uuid() {
    uuid_t bytes;
    uuid_generate_random(bytes);
    char text[UUID_STR_LEN];
    uuid_unparse_lower(bytes, text);
    return text;
}

} // namespace tarvelin
