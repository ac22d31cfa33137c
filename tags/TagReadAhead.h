#pragma once
// The read-ahead of what the two tag readers read from the files of a run
// (see platform/ReadAhead.h): the workers run both readers on the files
// ahead of the current one, each on readers of its own.
#include <cstddef>
#include <optional>
#include <string>

#include "platform/ReadAhead.h"

namespace quillow::tags {

class TagReadAhead : public platform::ReadAhead {
public:
    TagReadAhead(std::size_t count, PathAt pathAt, Start start = Start::WhenReadsWait,
                 const std::optional<std::string>& folder = std::nullopt);
};

}  // namespace quillow::tags
