#pragma once

#include <string>
#include <vector>

namespace tarvelin::test {

/// Two spellings of one text that a reader takes for the same, and that every comparison made whatever the letter
/// case must take alike.
struct SpellingPair {
    std::string one;
    std::string other;
};

/// Unicode's special casings, as ICU has them: every character whose full upper, lower or title case or whose case
/// folding is more than one character (ß and SS, ŉ and ʼN, ǰ and J with a caron, the ligatures, Greek with iota
/// subscripts, İ and i with a dot above) beside each of those; the Turkish i, dotted and dotless, beside its Turkish
/// upper and lower case; Greek words beside their lower case with a final sigma; the accented letters of Latin-1 and
/// Latin Extended-A beside their other case; and each of these again with one side decomposed (NFD), as a keyboard or
/// another program may write it.
std::vector<SpellingPair> special_casings();

} // namespace tarvelin::test
