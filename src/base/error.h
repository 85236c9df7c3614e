#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarvelin {

/// Why an operation failed, as a text fit to show to the user, with the chain of what caused it.
/// Problems inside messages are not errors but diagnostics.
class TarvelinError {
public:
    enum class Kind {
        Io,
        ConfigParse,
        ConfigSerialize,
        InvalidConfig,
        InvalidLocale,
        InvalidGlob,
        TargetNotFound,
        Xml,
        Json,
        Csv,
        Plist,
        CompilationFailed,
        Database,
        Storage,
        /// A plain sentence from the layers above the core, such as "project not found".
        Message,
    };

    static TarvelinError io(const std::filesystem::path& path, std::error_code source);
    static TarvelinError io(const std::filesystem::path& path, std::string_view source);
    /// An `Io` error for the system call that just failed.
    static TarvelinError io_from_errno(const std::filesystem::path& path);
    static TarvelinError config_parse(const std::filesystem::path& path, std::string_view source);
    static TarvelinError config_serialize(std::string_view source);
    static TarvelinError invalid_config(std::string_view message);
    static TarvelinError invalid_locale(std::string_view input, std::string_view reason);
    static TarvelinError invalid_glob(std::string_view pattern, std::string_view source);
    static TarvelinError target_not_found(std::string_view id);
    static TarvelinError xml(std::string_view message);
    static TarvelinError json(std::string_view source);
    static TarvelinError csv(std::string_view source);
    static TarvelinError plist(std::string_view source);
    static TarvelinError compilation_failed(std::size_t errors, std::size_t warnings);
    static TarvelinError database(std::string_view source);
    static TarvelinError storage(std::string_view message);
    static TarvelinError message(std::string sentence);

    Kind kind() const { return kind_; }
    /// The display text.
    const std::string& text() const { return text_; }
    /// The texts of the underlying errors, outermost first.
    const std::vector<std::string>& causes() const { return causes_; }
    /// The display text followed by every cause, joined by ": ".
    std::string full_text() const;
    /// The operating system's code behind an `Io` error, if there is one.
    std::error_code os_error() const { return os_error_; }

    /// This error as the cause of a new one that reads `sentence`, such as "failed to load {path}".
    TarvelinError with_context(std::string sentence) const;

private:
    TarvelinError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
    static TarvelinError wrapping(Kind kind, std::string_view lead, std::string_view source);

    Kind kind_;
    std::string text_;
    std::vector<std::string> causes_;
    std::error_code os_error_;
};

} // namespace tarvelin
