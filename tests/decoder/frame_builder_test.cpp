#include "decoder/frame_builder.h"

#include <gtest/gtest.h>

namespace kvt {
namespace {

TEST(FrameBuilder, Placeholder) {
  DecodingState state;
  EXPECT_EQ(AddFrameByte(state, 0x00), FrameStep::Continue);
}

}  // namespace
}  // namespace kvt
