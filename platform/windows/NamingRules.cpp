// Windows volumes: letter case folded, the reserved characters refused,
// names of up to 255 UTF-16 units.
#include "platform/NamingRules.h"

namespace quillow::platform {

NamingRules FolderNamingRules(const std::string& /*folder*/,
                              const std::vector<std::string>& /*entries*/) {
    return NamingRules{true, true, true};
}

bool RenamesInOneStep(const std::string& /*folder*/) { return true; }

}  // namespace quillow::platform
