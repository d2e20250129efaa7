// Tests of the pieces of the byte scans that differ with the processor
// (SSE2, NEON or plain code): each lane reaches its own bit, on any byte
// order, and the sums count every lane.
#include "scan/byte_lanes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace {

// 64 bytes of 'x' with a '!' at each of the given places.
std::string BlockWith(std::initializer_list<int> places) {
  std::string block(64, 'x');
  for (int place : places) block[static_cast<std::size_t>(place)] = '!';
  return block;
}

// The '!' lanes of the block's four parts of sixteen.
std::uint64_t MaskOf(const std::string& block) {
  Bytes16 hits[4];
  for (int part = 0; part < 4; ++part) hits[part] = Load(block.data() + 16 * part) == Splat('!');
  return BlockMask(hits);
}

TEST(BlockMask, EachByteReachesItsOwnBit) {
  for (int place = 0; place < 64; ++place) {
    SCOPED_TRACE(place);
    EXPECT_EQ(MaskOf(BlockWith({place})), std::uint64_t{1} << place);
  }
  EXPECT_EQ(MaskOf(BlockWith({})), 0u);
  EXPECT_EQ(MaskOf(BlockWith({0, 15, 16, 33, 63})),
            (std::uint64_t{1} << 0) | (std::uint64_t{1} << 15) | (std::uint64_t{1} << 16) |
                (std::uint64_t{1} << 33) | (std::uint64_t{1} << 63));
}

// LaneMask gives LaneBits bits to each lane, the first lane lowest, as
// FindSpecial reads it.
TEST(LaneMask, TheLowestSetBitNamesTheFirstLane) {
  for (int first = 0; first < 16; ++first) {
    SCOPED_TRACE(first);
    std::string block = BlockWith({first, 15});
    std::uint64_t mask = LaneMask(Load(block.data()) == Splat('!'));
    ASSERT_NE(mask, 0u);
    EXPECT_EQ(__builtin_ctzll(mask) / LaneBits, first);
    EXPECT_TRUE(AnyLane(Load(block.data()) == Splat('!')));
  }
  EXPECT_FALSE(AnyLane(Load(BlockWith({16}).data()) == Splat('!')));
}

TEST(SumOfLanes, AddsEveryCountUpTo255) {
  Counts16 counts = {};
  EXPECT_EQ(SumOfLanes(counts), 0u);
  for (int lane = 0; lane < 16; ++lane) counts[lane] = static_cast<unsigned char>(lane * 17);
  EXPECT_EQ(SumOfLanes(counts), 17u * 120u);  // 0 + 17 + ... + 255
}

}  // namespace
