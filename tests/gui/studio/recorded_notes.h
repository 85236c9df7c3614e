#pragma once

#include "gui/studio/studio_services.h"

#include <string>
#include <vector>

namespace tarvelin::test {

/// A notifier that keeps every notification and error, each as "title: message".
class RecordedNotes final : public Notifier {
public:
    explicit RecordedNotes(std::vector<std::string>& into) : into_(into) {}

    void notify(kit::Tone, std::string title, std::string message) override { into_.push_back(title + ": " + message); }
    void show_error(std::string title, std::string message) override { into_.push_back(title + ": " + message); }

private:
    std::vector<std::string>& into_;
};

/// An assistant that reaches no provider at all, not even a model server running on this machine.
inline AssistantServices offline_assistant() {
    return {.base_urls = llm::BaseUrls{}};
}

} // namespace tarvelin::test
