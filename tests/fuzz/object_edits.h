#pragma once

#include "lattiq/autocommit.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace lattiq::test {

/// One edit of each kind on an object, whatever it is: each may be refused (a map key on a list, a counter that is
/// none), and the document must hold and save whichever were taken.
inline void edit_every_way(AutoCommit& doc, const ExId& obj) {
    const size_t length = doc.length(obj);
    (void)doc.put(obj, Prop(std::string("fuzz")), ScalarValue(std::string("x")));
    (void)doc.insert(obj, length / 2, ScalarValue(int64_t{7}));
    (void)doc.splice_text(obj, 0, length > 0 ? 1 : 0, "yz");
    (void)doc.increment(obj, Prop(std::string("count")), 1);
    if (length > 0)
        (void)doc.remove(obj, Prop(size_t{length - 1}));
}

} // namespace lattiq::test
