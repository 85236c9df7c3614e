#include "llm/http.h"

#include "base/crypto.h"
#include "base/fail_because.h"
#include "base/owned.h"

#include <curl/curl.h>

#include <array>

namespace tarvelin::llm {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long kConnectSeconds = 20;
constexpr int kPollMilliseconds = 250;
constexpr std::size_t kMaxBodyBytes = std::size_t{128} << 20;

/// The first call of libcurl must not race with another.
void initialise_curl() {
    [[maybe_unused]] static const CURLcode kInitialised = [] {
        init_crypto();
        return curl_global_init(CURL_GLOBAL_DEFAULT);
    }();
}

/// One exchange. It runs on a multi handle because only that kind of wait can be woken.
class Transfer {
public:
    Transfer(const HttpRequest& request, const BodySink& sink) : request_(request), sink_(sink) {}
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() { curl_multi_remove_handle(multi_.get(), easy_.get()); }

    Result<long> run(const std::stop_token& stop) {
        if (!easy_ || !multi_)
            return fail_because("could not start the HTTP client");
        configure();
        curl_multi_add_handle(multi_.get(), easy_.get());
        const std::stop_callback wake(stop, [this] { curl_multi_wakeup(multi_.get()); });
        while (!stop.stop_requested()) {
            int running = 0;
            const CURLMcode code = curl_multi_perform(multi_.get(), &running);
            if (code != CURLM_OK)
                return fail_because("{}", curl_multi_strerror(code));
            if (running == 0)
                return outcome();
            if (Clock::now() - last_heard_ > request_.idle_limit)
                return fail_because("the server stopped answering");
            curl_multi_poll(multi_.get(), nullptr, 0, kPollMilliseconds, nullptr);
        }
        return fail_because("the request was stopped");
    }

private:
    void configure() {
        CURL* easy = easy_.get();
        for (const auto& [name, value] : request_.headers)
            add_header(name + ": " + value);
        add_header("Expect:"); // Spares large requests a round trip.
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers_.get());
        curl_easy_setopt(easy, CURLOPT_URL, request_.url.c_str());
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "Tarvelin");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L); // Stopping must not wait for a slow resolver.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request_.time_limit.count()));
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_.data());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::receive);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        // Only servers on this machine are spoken to in the clear, and a proxy cannot reach those.
        if (request_.url.starts_with("http://"))
            curl_easy_setopt(easy, CURLOPT_PROXY, "");
        if (!request_.body.empty()) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request_.body.data());
        }
    }

    void add_header(const std::string& line) { headers_.reset(curl_slist_append(headers_.release(), line.c_str())); }

    static std::size_t receive(char* bytes, std::size_t /*unit*/, std::size_t size, void* context) {
        auto& self = *static_cast<Transfer*>(context);
        self.last_heard_ = Clock::now();
        self.received_ += size;
        if (self.received_ > kMaxBodyBytes)
            return CURL_WRITEFUNC_ERROR;
        self.satisfied_ = !self.sink_(self.status(), {bytes, size});
        return self.satisfied_ ? CURL_WRITEFUNC_ERROR : size;
    }

    long status() const {
        long status = 0;
        curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

    Result<long> outcome() {
        int queued = 0;
        const CURLMsg* message = curl_multi_info_read(multi_.get(), &queued);
        const CURLcode code = message != nullptr ? message->data.result : CURLE_RECV_ERROR;
        if (code == CURLE_OK || satisfied_)
            return status();
        if (received_ > kMaxBodyBytes)
            return fail_because("the answer is too large");
        return fail_because("{}", error_[0] != '\0' ? error_.data() : curl_easy_strerror(code));
    }

    const HttpRequest& request_;
    const BodySink& sink_;
    std::array<char, CURL_ERROR_SIZE> error_{};
    Owned<curl_slist, curl_slist_free_all> headers_;
    Owned<CURLM, curl_multi_cleanup> multi_{curl_multi_init()};
    Owned<CURL, curl_easy_cleanup> easy_{curl_easy_init()};
    Clock::time_point last_heard_ = Clock::now();
    std::size_t received_ = 0;
    bool satisfied_ = false;
};

} // namespace

Result<long> send_request(const HttpRequest& request, const BodySink& sink, const std::stop_token& stop) {
    initialise_curl();
    return Transfer(request, sink).run(stop);
}

std::string url_escape(std::string_view text) {
    if (text.empty())
        return {}; // libcurl takes a length of zero to mean "up to the NUL".
    const Owned<char, curl_free> escaped(curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size())));
    return escaped ? escaped.get() : "";
}

} // namespace tarvelin::llm
