/*
 * Builds errors of each kind and joins their texts. Those with an underlying source go through
 * wrapping(), which puts the source both at the end of the display text and in the list of causes;
 * the others start with a text alone. with_context() adds an outer layer, and full_text() flattens
 * the layers into one line.
 */
#include "base/error.h"

#include "base/paths.h"

#include <fmt/format.h>

#include <cerrno>

namespace tarvelin {

TarvelinError TarvelinError::wrapping(Kind kind, std::string_view lead, std::string_view source) {
    TarvelinError error(kind, fmt::format("{}: {}", lead, source));
    error.causes_.emplace_back(source);
    return error;
}

// The source's message becomes the text, and the code itself is kept beside it for os_error(); the
// overload that takes a text leaves that code empty.
TarvelinError TarvelinError::io(const Path& path, std::error_code source) {
    TarvelinError error = io(path, source.message());
    error.os_error_ = source;
    return error;
}

TarvelinError TarvelinError::io(const Path& path, std::string_view source) {
    return wrapping(Kind::Io, "I/O error at " + display_path(path), source);
}

TarvelinError TarvelinError::io_from_errno(const Path& path) {
    // errno is read here, while the arguments are made, since the calls that build the text could
    // change it.
    return io(path, std::error_code(errno, std::generic_category()));
}

TarvelinError TarvelinError::config_parse(const Path& path, std::string_view source) {
    return wrapping(Kind::ConfigParse, "failed to parse configuration " + display_path(path), source);
}

TarvelinError TarvelinError::config_serialize(std::string_view source) {
    return wrapping(Kind::ConfigSerialize, "failed to serialize configuration", source);
}

TarvelinError TarvelinError::invalid_config(std::string_view message) {
    return {Kind::InvalidConfig, fmt::format("invalid configuration: {}", message)};
}

TarvelinError TarvelinError::invalid_locale(std::string_view input, std::string_view reason) {
    return {Kind::InvalidLocale, fmt::format("invalid locale identifier '{}': {}", input, reason)};
}

TarvelinError TarvelinError::invalid_glob(std::string_view pattern, std::string_view source) {
    return wrapping(Kind::InvalidGlob, fmt::format("failed to parse glob pattern '{}'", pattern), source);
}

TarvelinError TarvelinError::target_not_found(std::string_view id) {
    return {Kind::TargetNotFound, fmt::format("target '{}' not found in configuration", id)};
}

TarvelinError TarvelinError::xml(std::string_view message) {
    return {Kind::Xml, fmt::format("XML serialization error: {}", message)};
}

TarvelinError TarvelinError::json(std::string_view source) {
    return wrapping(Kind::Json, "JSON serialization error", source);
}

TarvelinError TarvelinError::csv(std::string_view source) {
    return wrapping(Kind::Csv, "CSV serialization error", source);
}

TarvelinError TarvelinError::plist(std::string_view source) {
    return wrapping(Kind::Plist, "plist serialization error", source);
}

TarvelinError TarvelinError::compilation_failed(std::size_t errors, std::size_t warnings) {
    return {Kind::CompilationFailed,
            fmt::format("compilation failed with {} error(s) and {} warning(s)", errors, warnings)};
}

TarvelinError TarvelinError::database(std::string_view source) {
    return wrapping(Kind::Database, "database error", source);
}

TarvelinError TarvelinError::storage(std::string_view message) {
    return {Kind::Storage, fmt::format("storage error: {}", message)};
}

TarvelinError TarvelinError::message(std::string sentence) {
    return {Kind::Message, std::move(sentence)};
}

std::string TarvelinError::full_text() const {
    // Each cause is tested against the text built so far: "failed to load a" with the causes "I/O
    // error at a: denied" and "denied" gives "failed to load a: I/O error at a: denied", as the
    // second is there already.
    std::string text = text_;
    for (const std::string& cause : causes_) {
        // Most kinds already end in their cause; saying it twice helps nobody.
        if (!text.ends_with(cause))
            text += ": " + cause;
    }
    return text;
}

TarvelinError TarvelinError::with_context(std::string sentence) const {
    // The copy keeps the causes and the system's code, so os_error() still answers after the kind
    // has become Message.
    TarvelinError outer = *this;
    outer.kind_ = Kind::Message;
    // The old display text goes in front, which keeps the causes outermost first.
    outer.causes_.insert(outer.causes_.begin(), text_);
    outer.text_ = std::move(sentence);
    return outer;
}

} // namespace tarvelin
