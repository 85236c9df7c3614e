#pragma once

#include "syntax/mf2/error.h"
#include "syntax/mf2/message.h"

#include <vector>

namespace tarvelin::mf2 {

/// The data-model errors of a well-formed message.
std::vector<Error> validate(const Message& message);

} // namespace tarvelin::mf2
