#include "tags/TagReadAhead.h"

#include <string>
#include <utility>

#include "tags/FileTags.h"

namespace quillow::tags {

TagReadAhead::TagReadAhead(std::size_t count, PathAt pathAt, Start start,
                           const std::optional<std::string>& folder)
    : ReadAhead(
          count, std::move(pathAt),
          [](const std::string& path) {
              // Every reader, as a run reads them all for every file.
              platform::FileSource source;
              if (source.Open(path)) (void)ReadFileTags(source);
          },
          start, folder) {}

}  // namespace quillow::tags
