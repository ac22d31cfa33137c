#pragma once
// The tag byte builders (support/TagBuilder.h) and a fixture with a
// temporary folder per test.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ByteSource.h"
#include "support/TagBuilder.h"
#include "support/TempFolder.h"

namespace tagbytes {

// A temporary folder for one test, removed afterwards.
// What `read` finds in the file at `path`: nothing when it cannot be opened,
// as in a run.
template <typename Reader>
auto ReadFile(Reader read, const std::string& path)
    -> decltype(read(std::declval<const quillow::platform::ByteSource&>())) {
    quillow::platform::FileSource source;
    if (!source.Open(path)) return {};
    return read(source);
}

class TempDirTest : public ::testing::Test {
protected:
    // Writes `bytes` to a new file `name` in the folder; returns its path.
    std::string WriteFile(const std::string& name, std::string_view bytes) const;
    std::string PathOf(const std::string& name) const { return folder_ / name; }

    quillow::test::TempFolder folder_;
};

}  // namespace tagbytes
