#include "lattiq/autocommit.h"
#include "lattiq/document.h"
#include "lattiq/storage/bundle_chunk.h"
#include "lattiq/stored_bytes.h"

#include <fmt/format.h>

#include <gmock/gmock.h>

namespace lattiq::test {
namespace {

constexpr std::string_view kPutHash = "c9ad291a90e4f5ce28555d7877a9d852a95d765fc1a74a69e1a3ede6fd00f64d";

// Actor aa puts root "k" = "v": the change's metadata, then its one operation without its id counter.
const std::string kChanges = "00 01 01aa  04 0102 0302 1302 2302  7f00 7f01 7f01 7f01";
const std::string kOpMeta = "1503 2102 3401 4202 5602 5701";
const std::string kOpData = "7f016b 7f00 01 7f01 7f16 76";
/// The same change with two operations, without the id counters, which lie between these two.
const std::string kTwoOps = "00 01 01aa  04 0102 0302 1302 2302  7f00 7f01 7f01 7f02 07 1505 2102 2303 3401 4202 5602 "
                            "5702 7e016b016c 0200";
const std::string kTwoOpsData = "02 0201 0216 7677";

Bytes bundle(const std::string& body_hex) {
    const Bytes body = from_hex(body_hex);
    Bytes chunk;
    Header::for_body(ChunkType::Bundle, body).write(chunk);
    append_bytes(chunk, body);
    return chunk;
}

std::string head_of(const Bytes& bytes) {
    auto doc = AutoCommit::load(bytes);
    if (!doc)
        return doc.error().message;
    const auto heads = doc->get_heads();
    return heads.size() == 1 ? heads[0].to_hex_string() : "heads: " + std::to_string(heads.size());
}

TEST(Bundle, EitherCounterFormGivesTheChange) {
    // The counters as a column of their own, or as the position each counter goes to.
    EXPECT_EQ(head_of(bundle(kChanges + "07 1503 2102 2302 3401 4202 5602 5701 7f016b 7f00 7f01 01 7f01 7f16 76")),
              kPutHash);
    EXPECT_EQ(head_of(bundle(kChanges + "07" + kOpMeta + "b30102" + kOpData + "7f00")), kPutHash);

    AutoCommit doc = must(AutoCommit::load(bundle(kChanges + "07" + kOpMeta + "b30102" + kOpData + "7f00")));
    EXPECT_EQ(std::get<std::string>(std::get<ScalarValue>(must(doc.get({}, std::string("k")))->value)), "v");
    EXPECT_EQ(head_of(bundle("00 00 00 00")), "heads: 0");
}

TEST(Bundle, MalformedBundlesFail) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"00 01 01aa 01 1502 7f00 00", "unable to parse chunk: failed to parse bundle: invalid change cols: invalid "
                                       "change column"},
        {"00 01 01aa 00 01 0202 7f00", "unable to parse chunk: failed to parse bundle: invalid change cols: invalid "
                                       "op column"},
        // Two inverse positions for one counter.
        {kChanges + "07" + kOpMeta + "b30103" + kOpData + "027f00",
         "unable to parse chunk: failed to parse bundle: ID_CTR_INVERSE length does not match op count"},
        // The object's actor is the second of a table of one.
        {kChanges + "09 0102 0302" + kOpMeta + "b30102 7f01 7f01" + kOpData + "7f00",
         "a bundle contained an invalid column"},
        // Max op 1 below a start op of 5.
        {"00 01 01aa  04 0102 0302 1302 2302  7f00 7f01 7f05 7f01 00", "a bundle contained an invalid change"},
    };
    for (const auto& [body, text] : cases)
        EXPECT_EQ(head_of(bundle(body)), text) << body;
}

/// The first error of reading, checking or splitting a bundle.
std::string bundle_error(const std::string& body_hex) {
    const Bytes bytes = bundle(body_hex);
    Input input(bytes);
    const Chunk chunk = must(Chunk::parse(input));
    auto parsed = BundleChunk::parse(chunk);
    if (!parsed)
        return parsed.error().message;
    if (auto checked = parsed->verify(); !checked)
        return checked.error().message;
    auto changes = parsed->to_changes();
    return changes ? "changes: " + std::to_string(changes->size()) : changes.error().message;
}

/// One change of `count` puts to "k", whose max op is `max_op`, with the id counters `counters`.
std::string puts_to_k(size_t count, uint64_t max_op, const std::string& counters) {
    const auto hex = [](uint64_t byte) { return fmt::format("{:02x}", byte); };
    const size_t counters_len = from_hex(counters).size();
    std::string ops = "07 1503 2102 23" + hex(counters_len) + " 3401 4202 5602 57" + hex(count);
    ops += hex(count) + "016b " + hex(count) + "00 " + counters + hex(count) + hex(count) + "01 " + hex(count) + "16";
    for (size_t i = 0; i < count; ++i)
        ops += "76";
    return "00 01 01aa  04 0102 0302 1302 2302  7f00 7f01 7f01 7f" + hex(max_op) + ops;
}

TEST(Bundle, OperationsMustNumberTheirChangeWithoutRepeatsOrGaps) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        // Two puts with ops 1 to 2: both have id 1, or they have 1 and 3, which lies outside the change.
        {kTwoOps + "7e0100" + kTwoOpsData, "failed to unbundle: invalid internal state"},
        {kTwoOps + "7e0102" + kTwoOpsData, "failed to unbundle: missing ops"},
        // Twenty puts with ops 1 to 21: counters 1 to 10 and 12 to 21, or 2 to 21 after a legal leading gap.
        {puts_to_k(20, 21, "0a01 7f02 0901"), "failed to unbundle: missing ops"},
        {puts_to_k(20, 21, "7f02 1301"), "changes: 1"},
        // An increment by a string.
        {kChanges + "07 1503 2102 2302 3401 4202 5602 5701 7f016b 7f00 7f01 01 7f05 7f16 76",
         "non numeric argument for inc op"},
    };
    for (const auto& [body, text] : cases)
        EXPECT_EQ(bundle_error(body), text) << body;
}

} // namespace
} // namespace lattiq::test
