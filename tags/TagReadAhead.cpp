#include "tags/TagReadAhead.h"

#include <string>
#include <utility>

#include "tags/ID3v1.h"
#include "tags/ID3v2.h"

namespace quillow {

TagReadAhead::TagReadAhead(std::size_t count, PathAt pathAt, Start start)
    : ReadAhead(
          count, std::move(pathAt),
          [](const std::string& path) {
              // Both, as a run reads both for every file.
              quillow::Id3v1Reader().ReadFromFile(path);
              quillow::Id3v2Reader().ReadFromFile(path);
          },
          start) {}

}  // namespace quillow
