#pragma once
// Integers of the containers' headers, from their bytes.
#include <cstddef>
#include <cstdint>

namespace quillow::tags {

inline std::uint64_t LittleEndianAt(const unsigned char* b, std::size_t count) {
    std::uint64_t v = 0;
    for (std::size_t i = count; i > 0; --i) v = (v << 8) | b[i - 1];
    return v;
}

inline std::uint64_t BigEndianAt(const unsigned char* b, std::size_t count) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < count; ++i) v = (v << 8) | b[i];
    return v;
}

}  // namespace quillow::tags
