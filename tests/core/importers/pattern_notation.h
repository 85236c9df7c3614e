#pragma once

#include "core/model/pattern.h"

#include <string>

namespace tarvelin::test {

/// A pattern in a short notation for assertions: `Hi {$name}`, `{NUMBER $n}`, `{$g ? male*: He | female: She}`,
/// `<b>`, `</b>`, `<br/>`. A number key reads `=0`.
std::string notation(const Pattern& pattern);

} // namespace tarvelin::test
