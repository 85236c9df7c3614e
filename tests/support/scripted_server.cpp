/*
 * Plays prepared HTTP replies over real loopback sockets, so that a client under test meets true
 * network behaviour. The accepting thread gives each connection a worker, which reads one request,
 * picks a reply from the script, waits out its delay and sends it in chunks before the connection
 * closes. The script and the record of requests are shared between the workers and the test's
 * thread under one mutex. A stop request shuts the sockets down, which wakes whatever blocks on
 * them.
 */
#include "support/scripted_server.h"

#include "base/text.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <optional>
#include <system_error>

namespace tarvelin::test {
namespace {

bool receive_more(int connection, std::string& received) {
    std::array<char, 16384> buffer{};
    const ssize_t size = recv(connection, buffer.data(), buffer.size(), 0);
    if (size > 0)
        received.append(buffer.data(), static_cast<std::size_t>(size));
    return size > 0;
}

// Reads until the blank line that ends the headers. Whatever came with them in the same read is
// the start of the body, which then grows to the length announced. Gives nothing if the client
// hangs up before either is whole.
std::optional<ReceivedRequest> receive_request(int connection) {
    std::string received;
    while (!contains(received, "\r\n\r\n")) {
        if (!receive_more(connection, received))
            return std::nullopt;
    }
    const auto [head, body] = split_once(received, "\r\n\r\n").value();
    const std::vector<std::string_view> lines = split_lines(head);
    const std::vector<std::string_view> words = split_whitespace(lines.at(0));
    ReceivedRequest request{
        .method = std::string(words.at(0)), .target = std::string(words.at(1)), .body = std::string(body)};
    for (const std::string_view line : lines) {
        if (const auto header = split_once(line, ": "))
            request.headers[ascii_lower(header->first)] = header->second;
    }
    // Without a Content-Length the size is 0, so a plain GET returns here instead of waiting for
    // bytes that never come.
    const auto length = request.headers.find("content-length");
    const std::size_t size = length == request.headers.end() ? 0 : std::stoul(length->second);
    while (request.body.size() < size) {
        if (!receive_more(connection, request.body))
            return std::nullopt;
    }
    return request;
}

/// A client that has hung up is no failure: that is how it stops a request.
void send_text(int connection, std::string_view text) {
    // MSG_NOSIGNAL makes a send to a closed connection return an error; otherwise SIGPIPE would by
    // default end the whole test process.
    send(connection, text.data(), text.size(), MSG_NOSIGNAL);
}

// Nobody notifies this condition variable and its predicate stays false, so only the timeout or a
// stop request ends the wait. A plain sleep would hold up the server's destruction.
void pause(std::chrono::milliseconds duration, const std::stop_token& stop) {
    std::mutex mutex;
    std::unique_lock lock(mutex);
    std::condition_variable_any().wait_for(lock, stop, duration, [] { return false; });
}

} // namespace

LoopbackListener::LoopbackListener(std::uint16_t port) : socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const int on = 1;
    setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in place{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
    auto* generic = reinterpret_cast<sockaddr*>(&place);
    socklen_t size = sizeof place;
    if (bind(socket.get(), generic, size) != 0 || listen(socket.get(), SOMAXCONN) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot listen on the loopback interface");
    // With port 0 the kernel chooses the port at bind, so the real number has to be read back into
    // `place` before the address is written.
    getsockname(socket.get(), generic, &size);
    address = fmt::format("127.0.0.1:{}", ntohs(place.sin_port));
}

// The thread uses the other members from its first moment. `acceptor_` is declared last, so it
// starts after they are built and is stopped and joined before they go.
ScriptedServer::ScriptedServer(std::uint16_t port)
    : listener_(port), acceptor_([this](const std::stop_token& stop) { accept_connections(stop); }) {}

void ScriptedServer::reply_to(std::string target_part, ScriptedReply reply) {
    const std::scoped_lock lock(mutex_);
    script_.emplace_back(std::move(target_part), std::move(reply));
}

std::vector<ReceivedRequest> ScriptedServer::requests() const {
    const std::scoped_lock lock(mutex_);
    return requests_;
}

void ScriptedServer::accept_connections(const std::stop_token& stop) {
    // accept4 blocks without looking at the stop token; shutting the listening socket down makes
    // it return, and the loop then sees the stop.
    const std::stop_callback interrupt(stop, [this] { shutdown(listener_.socket.get(), SHUT_RDWR); });
    std::vector<std::jthread> workers;
    while (!stop.stop_requested()) {
        // The temporary descriptor lives until serve returns, so serve's stop callback is gone
        // before the connection's number can be reused.
        if (const int connection = accept4(listener_.socket.get(), nullptr, nullptr, SOCK_CLOEXEC); connection >= 0)
            workers.emplace_back([this, connection, stop] { serve(FileDescriptor(connection).get(), stop); });
    }
}

void ScriptedServer::serve(int connection, const std::stop_token& stop) {
    const std::stop_callback interrupt(stop, [connection] { shutdown(connection, SHUT_RDWR); });
    std::optional<ReceivedRequest> request = receive_request(connection);
    if (!request)
        return;
    const ScriptedReply reply = take_reply(std::move(*request));
    pause(reply.delay, stop);
    send_text(connection,
              fmt::format("HTTP/1.1 {} Scripted\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n{}{}\r\n",
                          reply.status, reply.extra_header, reply.extra_header.empty() ? "" : "\r\n"));
    // Chunks reach the client one by one, however the network joins them.
    const std::size_t step = reply.byte_by_byte ? 1 : reply.body.size();
    // The body "ok" goes out as the one chunk "2\r\nok\r\n", or byte by byte as "1\r\no\r\n" and
    // "1\r\nk\r\n". An empty body makes the step 0, but then the loop never runs.
    for (std::size_t at = 0; at < reply.body.size(); at += step)
        send_text(connection, fmt::format("{:x}\r\n{}\r\n", step, reply.body.substr(at, step)));
    if (reply.ending == ScriptedReply::Ending::Whole)
        send_text(connection, "0\r\n\r\n");
    if (reply.ending == ScriptedReply::Ending::Stalled)
        pause(std::chrono::hours(1), stop);
}

// The earliest scripted match wins. Search, record and removal share one lock, so two workers
// can't take the same single-use reply. The search must come before the request is moved into the
// record.
ScriptedReply ScriptedServer::take_reply(ReceivedRequest request) {
    const std::scoped_lock lock(mutex_);
    const auto found = std::ranges::find_if(script_, [&](const auto& step) {
        return contains(request.target, step.first) && contains(request.body, step.second.body_part);
    });
    requests_.push_back(std::move(request));
    if (found == script_.end())
        return {.body = "no reply is scripted", .status = 404};
    // A lasting reply is copied and keeps its place, so it also hides later entries that match the
    // same requests.
    if (found->second.lasting)
        return found->second;
    ScriptedReply reply = std::move(found->second);
    script_.erase(found);
    return reply;
}

} // namespace tarvelin::test
