#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

/// The name of the file a span lies in, or none. Every definition of a file names it, so the spans read from one file
/// share a single copy of the name: copying one costs a count instead of an allocation. Reads like an optional string.
class FileName {
public:
    FileName() = default;
    FileName(std::nullopt_t) {}
    FileName(std::string name) : name_(std::make_shared<const std::string>(std::move(name))) {}
    FileName(std::string_view name) : FileName(std::string(name)) {}
    FileName(const char* name) : FileName(std::string(name)) {}
    FileName(std::optional<std::string> name) {
        if (name)
            name_ = std::make_shared<const std::string>(std::move(*name));
    }

    bool has_value() const { return name_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    /// Only when there is a name.
    const std::string& operator*() const { return *name_; }
    const std::string* operator->() const { return name_.get(); }
    const std::string& value() const {
        if (!name_)
            throw std::bad_optional_access();
        return *name_;
    }
    std::string value_or(std::string_view fallback) const { return name_ ? *name_ : std::string(fallback); }
    std::optional<std::string> to_optional() const { return name_ ? std::optional(*name_) : std::nullopt; }

    friend bool operator==(const FileName& a, const FileName& b) {
        return a.name_ == b.name_ || (a.name_ && b.name_ && *a.name_ == *b.name_);
    }
    friend bool operator==(const FileName& a, std::nullopt_t) { return !a.name_; }

private:
    std::shared_ptr<const std::string> name_;
};

/// Where a definition starts. Lines and columns count from 1, columns in characters.
struct SpanInfo {
    FileName file{};
    std::optional<std::size_t> line{};
    std::optional<std::size_t> column{};
    bool operator==(const SpanInfo&) const = default;
};

} // namespace tarvelin
