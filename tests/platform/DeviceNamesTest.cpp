// The names Windows hands to a device, whatever follows the first dot.
#include <gtest/gtest.h>

#include "platform/DeviceNames.h"

namespace {

// Runs IsDeviceName over one table of names it must accept and one it must refuse, printing the
// name on failure because each loop shares a single expectation.
TEST(DeviceNames, ReservedStemsInAnyCaseWithTrailingSpacesAndDots) {
    for (const char* name :
         {"NUL.mp3", "nul.mp3", "Con.txt.mp3", "PRN", "AUX.", "NUL .mp3", "nul. .mp3", "COM0.mp3",
          "com9.mp3", "LPT1.mp3", "COM\xC2\xB9.mp3", "lpt\xC2\xB2.mp3", "LPT\xC2\xB3"}) {
        EXPECT_TRUE(quillow::platform::IsDeviceName(name)) << name;
    }
    // A near miss is enough to refuse: COM10 has one digit too many.
    for (const char* name : {"NULL.mp3", "NU.mp3", "xNUL.mp3", "COM.mp3", "COM10.mp3", "LPTx.mp3",
                             "COM\xC2\xB4.mp3", "NUL - Song.mp3", " NUL.mp3", "CON\xC2\xB9.mp3",
                             ""}) {
        EXPECT_FALSE(quillow::platform::IsDeviceName(name)) << name;
    }
}

}  // namespace
