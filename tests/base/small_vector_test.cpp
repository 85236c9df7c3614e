#include "base/small_vector.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tarvelin {
namespace {

/// A text long enough to live on the heap, which counts the items alive, so that an item destroyed twice or never
/// shows as a count that does not come back to zero.
struct Counted {
    static inline int alive = 0;

    Counted() : Counted(0) {}
    Counted(int value) : text(std::string(24, 'x') + std::to_string(value)) { ++alive; }
    Counted(const Counted& other) : text(other.text) { ++alive; }
    Counted(Counted&& other) noexcept : text(std::move(other.text)) { ++alive; }
    Counted& operator=(const Counted&) = default;
    Counted& operator=(Counted&&) noexcept = default;
    ~Counted() { --alive; }
    bool operator==(const Counted&) const = default;

    std::string text;
};

using Small = SmallVector<Counted, 2>;

void expect_same(const Small& small, const std::vector<Counted>& reference, int step) {
    ASSERT_EQ(small.size(), reference.size()) << "step " << step;
    EXPECT_EQ(small.empty(), reference.empty());
    EXPECT_GE(small.capacity(), small.size());
    for (std::size_t i = 0; i < reference.size(); ++i)
        ASSERT_EQ(small[i], reference[i]) << "step " << step << ", item " << i;
}

// Every operation, in random order, against the standard vector: in place and on the heap, across the edge between
// them, and through copies and moves of lists of either kind.
TEST(SmallVector, DoesWhatAVectorDoesInPlaceAndOnTheHeap) {
    std::minstd_rand random(7);
    {
        Small small;
        std::vector<Counted> reference;
        for (int step = 0; step < 4000; ++step) {
            const int value = step;
            const std::size_t at = reference.empty() ? 0 : random() % (reference.size() + 1);
            switch (random() % 12) {
            case 0:
            case 1:
                small.push_back(Counted(value));
                reference.push_back(Counted(value));
                break;
            case 2:
                // An argument that is one of the items, as growing moves them.
                if (!reference.empty()) {
                    small.push_back(small.front());
                    reference.push_back(reference.front());
                }
                break;
            case 3:
                small.insert(small.begin() + static_cast<std::ptrdiff_t>(at), Counted(value));
                reference.insert(reference.begin() + static_cast<std::ptrdiff_t>(at), Counted(value));
                break;
            case 4: {
                const std::vector<Counted> more{Counted(value), Counted(value + 1), Counted(value + 2)};
                small.insert(small.begin() + static_cast<std::ptrdiff_t>(at), more.begin(), more.end());
                reference.insert(reference.begin() + static_cast<std::ptrdiff_t>(at), more.begin(), more.end());
                break;
            }
            case 5:
                if (at < reference.size()) {
                    small.erase(small.begin() + static_cast<std::ptrdiff_t>(at));
                    reference.erase(reference.begin() + static_cast<std::ptrdiff_t>(at));
                }
                break;
            case 6:
                if (!reference.empty()) {
                    small.pop_back();
                    reference.pop_back();
                }
                break;
            case 7: {
                Small moved(std::move(small));
                EXPECT_TRUE(small.empty());
                small = std::move(moved);
                break;
            }
            case 8: {
                const Small copy(small);
                expect_same(copy, reference, step);
                small = copy;
                break;
            }
            case 9:
                small.resize(at);
                reference.resize(at);
                break;
            case 10: small.shrink_to_fit(); break;
            default:
                if (random() % 8 == 0) {
                    small.clear();
                    reference.clear();
                }
                break;
            }
            expect_same(small, reference, step);
            // Long lists are cut now and then, so that the walk keeps crossing from the heap back into place.
            if (reference.size() > 12) {
                small.erase(small.begin() + 1, small.end());
                reference.erase(reference.begin() + 1, reference.end());
            }
        }
        EXPECT_EQ(std::vector<Counted>(small), reference);
    }
    EXPECT_EQ(Counted::alive, 0);
}

} // namespace
} // namespace tarvelin
