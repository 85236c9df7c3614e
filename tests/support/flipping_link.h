#pragma once

#include "base/paths.h"

#include <atomic>
#include <filesystem>
#include <thread>

namespace tarvelin::test {

/// A link to a folder that points by turns to `first` and to `second`, replaced atomically, as fast as it can, until
/// it goes out of scope: what a hostile repository does to a path between its check and its use.
class FlippingLink {
public:
    FlippingLink(Path link, Path first, Path second)
        : flipper_([this, link = std::move(link), first = std::move(first), second = std::move(second)] {
              const Path next = Path(link).concat(".next");
              for (bool to_first = true; !done_; to_first = !to_first) {
                  std::filesystem::create_directory_symlink(to_first ? first : second, next);
                  std::filesystem::rename(next, link);
              }
          }) {}
    ~FlippingLink() {
        done_ = true;
        flipper_.join();
    }
    FlippingLink(const FlippingLink&) = delete;
    FlippingLink& operator=(const FlippingLink&) = delete;

private:
    std::atomic<bool> done_ = false;
    std::thread flipper_;
};

} // namespace tarvelin::test
