#pragma once

#include <string>
#include <vector>

namespace tarvelin::test {

/// What the shown file must hold: its lines in order, each as typed and as other programs wrote it.
struct ShownFileModel {
    std::vector<std::string> lines;

    std::string text() const {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }
};

} // namespace tarvelin::test
