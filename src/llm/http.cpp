/*
 * Performs HTTP exchanges with libcurl, whose functions are looked up at run time and kept in one
 * table for the whole process. For each request a Transfer is set up on the caller's stack and
 * driven in a loop until it finishes, falls silent for too long or is stopped. libcurl hands over
 * body bytes from within multi_perform(), so the sink runs on the calling thread. The first
 * exchange also initialises the library, which is why it must not race with another.
 */
#include "llm/http.h"

#include "base/crypto.h"
#include "base/fail_because.h"
#include "base/owned.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <array>

namespace tarvelin::llm {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long kConnectSeconds = 20;
// The longest single wait, and so how often the idle limit is checked while nothing arrives.
constexpr int kPollMilliseconds = 250;
// 128 MiB, or 134,217,728 bytes, counted over the whole body.
constexpr std::size_t kMaxBodyBytes = std::size_t{128} << 20;

/// The HTTP client's library, loaded at the first exchange: only the assistant speaks to a server, and loading it
/// with the program would cost every start its two dozen libraries.
struct Curl {
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    // Variadic, so the compiler cannot convert arguments: number options need a real long, hence
    // 1L and the casts in configure().
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    CURLM* (*multi_init)();
    CURLMcode (*multi_cleanup)(CURLM*);
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd*, unsigned int, int, int*);
    CURLMcode (*multi_wakeup)(CURLM*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    const char* (*multi_strerror)(CURLMcode);
};

/// The library's functions, or none when it cannot be loaded. The first call must not race with another.
const Curl* curl() {
    static const std::optional<Curl> kLoaded = []() -> std::optional<Curl> {
        // The library stays open, as the pointers taken from it are used until the program ends. A
        // failed load is remembered too: later calls get null without a new attempt.
        void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return std::nullopt;
        // One missing function makes the whole library count as unavailable, so no caller needs to
        // check single pointers.
        bool found = true;
        const auto take = [&]<class F>(F*& function, const char* name) {
            function = reinterpret_cast<F*>(::dlsym(library, name));
            found = found && function != nullptr;
        };
        Curl api{};
        take(api.global_init, "curl_global_init");
        take(api.easy_init, "curl_easy_init");
        take(api.easy_cleanup, "curl_easy_cleanup");
        take(api.easy_setopt, "curl_easy_setopt");
        take(api.easy_getinfo, "curl_easy_getinfo");
        take(api.easy_strerror, "curl_easy_strerror");
        take(api.slist_append, "curl_slist_append");
        take(api.slist_free_all, "curl_slist_free_all");
        take(api.multi_init, "curl_multi_init");
        take(api.multi_cleanup, "curl_multi_cleanup");
        take(api.multi_add_handle, "curl_multi_add_handle");
        take(api.multi_remove_handle, "curl_multi_remove_handle");
        take(api.multi_perform, "curl_multi_perform");
        take(api.multi_poll, "curl_multi_poll");
        take(api.multi_wakeup, "curl_multi_wakeup");
        take(api.multi_info_read, "curl_multi_info_read");
        take(api.multi_strerror, "curl_multi_strerror");
        if (!found)
            return std::nullopt;
        init_crypto();
        api.global_init(CURL_GLOBAL_DEFAULT);
        return api;
    }();
    return kLoaded ? &*kLoaded : nullptr;
}

void free_headers(curl_slist* headers) {
    curl()->slist_free_all(headers);
}
void free_multi(CURLM* multi) {
    curl()->multi_cleanup(multi);
}
void free_easy(CURL* easy) {
    curl()->easy_cleanup(easy);
}

/// One exchange. It runs on a multi handle because only that kind of wait can be woken.
class Transfer {
public:
    // Only references are kept: the request and the sink must outlive the transfer.
    Transfer(const Curl& api, const HttpRequest& request, const BodySink& sink)
        : api_(api), request_(request), sink_(sink) {}
    // libcurl holds the addresses of this object and of its error buffer, so it must stay in one
    // place.
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    // The easy handle has to leave the multi handle before either is freed. Members then go in
    // reverse order: easy, multi, headers, so the header list and the error buffer outlive the
    // handle that uses them.
    ~Transfer() { api_.multi_remove_handle(multi_.get(), easy_.get()); }

    Result<long> run(const std::stop_token& stop) {
        if (!easy_ || !multi_)
            return fail_because("could not start the HTTP client");
        configure();
        api_.multi_add_handle(multi_.get(), easy_.get());
        // Runs on the thread that requests the stop; multi_wakeup() may be called from there. If
        // the stop came earlier, it runs right here and the loop is not entered. Its destructor
        // waits for a running callback, so the multi handle cannot be freed under it.
        const std::stop_callback wake(stop, [this] { api_.multi_wakeup(multi_.get()); });
        while (!stop.stop_requested()) {
            int running = 0;
            const CURLMcode code = api_.multi_perform(multi_.get(), &running);
            if (code != CURLM_OK)
                return fail_because("{}", api_.multi_strerror(code));
            // With a single handle, zero running means that this exchange has ended, well or
            // badly.
            if (running == 0)
                return outcome();
            // Only body bytes reset the clock, so connecting and waiting for the first byte count
            // as silence. With a limit of 60 s, a server that sends its first byte after 70 s is
            // given up.
            if (Clock::now() - last_heard_ > request_.idle_limit)
                return fail_because("the server stopped answering");
            api_.multi_poll(multi_.get(), nullptr, 0, kPollMilliseconds, nullptr);
        }
        return fail_because("the request was stopped");
    }

private:
    void configure() {
        CURL* easy = easy_.get();
        for (const auto& [name, value] : request_.headers)
            add_header(name + ": " + value);
        add_header("Expect:"); // Spares large requests a round trip.
        api_.easy_setopt(easy, CURLOPT_HTTPHEADER, headers_.get());
        api_.easy_setopt(easy, CURLOPT_URL, request_.url.c_str());
        api_.easy_setopt(easy, CURLOPT_USERAGENT, "Tarvelin");
        // Keeps libcurl from using signals for its timeouts, which would not work with several
        // threads.
        api_.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        api_.easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L); // Stopping must not wait for a slow resolver.
        api_.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
        // libcurl takes zero as no limit at all.
        api_.easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request_.time_limit.count()));
        api_.easy_setopt(easy, CURLOPT_ERRORBUFFER, error_.data());
        api_.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::receive);
        api_.easy_setopt(easy, CURLOPT_WRITEDATA, this);
        // Only servers on this machine are spoken to in the clear, and a proxy cannot reach those.
        if (request_.url.starts_with("http://"))
            api_.easy_setopt(easy, CURLOPT_PROXY, "");
        if (!request_.body.empty()) {
            // The explicit size lets the body hold zero bytes. libcurl does not copy it, so the
            // request must stay unchanged until the end. Without these options the exchange is a
            // GET.
            api_.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
            api_.easy_setopt(easy, CURLOPT_POSTFIELDS, request_.body.data());
        }
    }

    void add_header(const std::string& line) { headers_.reset(api_.slist_append(headers_.release(), line.c_str())); }

    // A static function, as libcurl's C interface takes no member function. Returning anything but
    // `size` aborts the transfer, and a piece that exceeds the size limit never reaches the sink.
    static std::size_t receive(char* bytes, std::size_t /*unit*/, std::size_t size, void* context) {
        auto& self = *static_cast<Transfer*>(context);
        self.last_heard_ = Clock::now();
        self.received_ += size;
        if (self.received_ > kMaxBodyBytes)
            return CURL_WRITEFUNC_ERROR;
        // A sink that wants no more is served by aborting. The flag tells outcome() that this
        // write error is a success.
        self.satisfied_ = !self.sink_(self.status(), {bytes, size});
        return self.satisfied_ ? CURL_WRITEFUNC_ERROR : size;
    }

    long status() const {
        long status = 0;
        api_.easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

    // An HTTP status such as 404 is a result here, not a failure. The size limit is checked before
    // the general message, which would only speak of a failed write.
    Result<long> outcome() {
        int queued = 0;
        const CURLMsg* message = api_.multi_info_read(multi_.get(), &queued);
        const CURLcode code = message != nullptr ? message->data.result : CURLE_RECV_ERROR;
        if (code == CURLE_OK || satisfied_)
            return status();
        if (received_ > kMaxBodyBytes)
            return fail_because("the answer is too large");
        return fail_because("{}", error_[0] != '\0' ? error_.data() : api_.easy_strerror(code));
    }

    const Curl& api_;
    const HttpRequest& request_;
    const BodySink& sink_;
    std::array<char, CURL_ERROR_SIZE> error_{};
    Owned<curl_slist, free_headers> headers_;
    // Both handles are made through `api_`, which must therefore be declared before them.
    Owned<CURLM, free_multi> multi_{api_.multi_init()};
    Owned<CURL, free_easy> easy_{api_.easy_init()};
    Clock::time_point last_heard_ = Clock::now();
    std::size_t received_ = 0;
    bool satisfied_ = false;
};

} // namespace

Result<long> send_request(const HttpRequest& request, const BodySink& sink, const std::stop_token& stop) {
    const Curl* api = curl();
    if (api == nullptr)
        return fail_because("could not load the HTTP client");
    return Transfer(*api, request, sink).run(stop);
}

// Works on bytes, so "a/b" becomes "a%2Fb" and a two-byte UTF-8 character becomes two escapes: C3
// A9 gives "%C3%A9".
std::string url_escape(std::string_view text) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char character : text) {
        // char may be signed; a byte above 127 would then be negative and give a wrong index into
        // the digits.
        const auto byte = static_cast<unsigned char>(character);
        // ASCII's letters and digits alone, whatever the process's locale counts as a letter.
        const bool letter_or_digit =
            (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
        if (letter_or_digit || character == '-' || character == '.' || character == '_' || character == '~') {
            escaped += character;
        } else {
            escaped += '%';
            escaped += kDigits[byte >> 4];
            escaped += kDigits[byte & 0xF];
        }
    }
    return escaped;
}

} // namespace tarvelin::llm
