#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin::llm {

/// Cuts a server-sent event stream, which may arrive in pieces of any size, into its events' data.
class SseSplitter {
public:
    /// The data of the events that `bytes` completes.
    std::vector<std::string> feed(std::string_view bytes);

private:
    void end_line(std::vector<std::string>& events);

    std::string line_;
    std::string data_;
    bool after_carriage_return_ = false;
};

} // namespace tarvelin::llm
