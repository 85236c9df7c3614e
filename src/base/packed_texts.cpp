#include "base/packed_texts.h"

#include <mutex>

namespace tarvelin {
namespace {

/// Below this a list's fresh pages cost little beside copying its texts.
constexpr std::size_t kRoomKeptAtLeast = 1 << 20;
/// Room more than twice the size that a list needs would hold memory for nothing.
constexpr std::size_t kRoomLargerAtMost = 2;
/// A build after an edit packs again the texts of the locale it wrote for each writer that gathers every locale into
/// one file, two of them in most projects; the lists of the build before are let go by then.
constexpr std::size_t kRoomsKept = 2;

struct KeptRooms {
    std::mutex mutex;
    std::vector<std::pair<char*, std::size_t>> rooms;
};

KeptRooms& kept_rooms() {
    // Never destroyed: pool threads may still let lists go while the program ends.
    static KeptRooms& kept = *new KeptRooms;
    return kept;
}

} // namespace

std::pair<char*, std::size_t> take_text_room(std::size_t bytes) {
    // The pages of a list of some megabytes, fresh from the system, cost more than copying its texts into them: at
    // 40,000 keys, most of packing a locale's texts again after each edit.
    if (bytes >= kRoomKeptAtLeast) {
        KeptRooms& kept = kept_rooms();
        const std::lock_guard lock(kept.mutex);
        const auto fits = std::ranges::find_if(kept.rooms, [&](const auto& room) {
            return room.second >= bytes && room.second <= kRoomLargerAtMost * bytes;
        });
        if (fits != kept.rooms.end()) {
            const std::pair<char*, std::size_t> room = *fits;
            kept.rooms.erase(fits);
            return room;
        }
    }
    return {new char[bytes], bytes};
}

void give_back_text_room(char* room, std::size_t capacity) {
    if (capacity >= kRoomKeptAtLeast) {
        KeptRooms& kept = kept_rooms();
        const std::lock_guard lock(kept.mutex);
        kept.rooms.emplace_back(room, capacity);
        if (kept.rooms.size() <= kRoomsKept)
            return;
        // The oldest goes.
        room = kept.rooms.front().first;
        kept.rooms.erase(kept.rooms.begin());
    }
    delete[] room;
}

} // namespace tarvelin
