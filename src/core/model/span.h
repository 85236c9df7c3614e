#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

/// A name that many records repeat, or none: kept once for the whole program, and held by a pointer to it, which
/// copies, compares and is freed for nothing, from any thread. The names stay until the program ends: only for names
/// of which a program meets a bounded number, such as its files and its messages' keys. Reads like an optional string.
class KeptName {
public:
    KeptName() = default;
    KeptName(std::nullopt_t) {}
    KeptName(std::string_view name) : name_(&kept(name)) {}
    KeptName(const std::string& name) : KeptName(std::string_view(name)) {}
    KeptName(const char* name) : KeptName(std::string_view(name)) {}
    KeptName(const std::optional<std::string>& name) : name_(name ? &kept(*name) : nullptr) {}

    bool has_value() const { return name_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    /// Only when there is a name.
    const std::string& operator*() const { return *name_; }
    const std::string* operator->() const { return name_; }
    const std::string& value() const {
        if (!name_)
            throw std::bad_optional_access();
        return *name_;
    }
    std::string value_or(std::string_view fallback) const { return name_ ? *name_ : std::string(fallback); }
    std::optional<std::string> to_optional() const { return name_ ? std::optional(*name_) : std::nullopt; }

    /// Each name is kept once, so that the same name is the same pointer.
    friend bool operator==(const KeptName& a, const KeptName& b) { return a.name_ == b.name_; }
    friend bool operator==(const KeptName& a, std::nullopt_t) { return !a.name_; }

private:
    /// The program's one copy of `name`.
    static const std::string& kept(std::string_view name);

    const std::string* name_ = nullptr;
};

/// The name of the file a span lies in, or none. Every definition of a file names it, and a file's table holds one
/// span an entry; there is one name for each file the program has read or been told of.
using FileName = KeptName;

/// Where a definition starts. Lines and columns count from 1, columns in characters.
struct SpanInfo {
    FileName file{};
    std::optional<std::size_t> line{};
    std::optional<std::size_t> column{};
    bool operator==(const SpanInfo&) const = default;
};

} // namespace tarvelin
