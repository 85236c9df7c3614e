#pragma once

#include "base/file_descriptor.h"

#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace tarvelin::test {

struct ReceivedRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers; ///< By lower-case name.
    std::string body;
};

struct ScriptedReply {
    enum class Ending : std::uint8_t {
        Whole,
        Cut,     ///< The connection drops after the body, without HTTP's end marker.
        Stalled, ///< The connection stays open and silent after the body.
    };

    std::string body;
    int status = 200;
    std::chrono::milliseconds delay{0}; ///< Before the first byte.
    bool byte_by_byte = false;
    Ending ending = Ending::Whole;
    std::string extra_header; ///< One line, such as "Location: /elsewhere".
    std::string body_part;    ///< Only a request whose body contains this gets the reply.
    bool lasting = false;     ///< Every such request gets it, not just the next.
};

/// A socket that listens on the loopback interface, at `port` or any free one.
struct LoopbackListener {
    explicit LoopbackListener(std::uint16_t port = 0);

    FileDescriptor socket;
    std::string address; ///< "127.0.0.1:PORT".
};

/// An HTTP server on the loopback interface that plays prepared replies and records what it is asked.
class ScriptedServer {
public:
    /// Listens on `port`, or on any free one.
    explicit ScriptedServer(std::uint16_t port = 0);

    /// "http://127.0.0.1:PORT".
    std::string url() const { return "http://" + listener_.address; }

    /// Queues a reply for one request whose target contains `target_part`. A request that finds none gets 404.
    void reply_to(std::string target_part, ScriptedReply reply);

    /// The requests so far, in the order of their arrival.
    std::vector<ReceivedRequest> requests() const;

private:
    void accept_connections(const std::stop_token& stop);
    void serve(int connection, const std::stop_token& stop);
    ScriptedReply take_reply(ReceivedRequest request);

    LoopbackListener listener_;
    mutable std::mutex mutex_;
    std::list<std::pair<std::string, ScriptedReply>> script_;
    std::vector<ReceivedRequest> requests_;
    std::jthread acceptor_;
};

} // namespace tarvelin::test
