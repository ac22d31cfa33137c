#pragma once
// The window's extension list kept in memory, recording what it is given.
#include <string>
#include <vector>

#include "frontend/ExtensionList.h"

namespace quillow::test {

class MemoryExtensionStore final : public frontend::ExtensionStore {
public:
    frontend::StoredValue value;  // what Read returns
    frontend::StoreWrite writeResult = frontend::StoreWrite::Written;
    std::vector<std::string> written;  // every text Write was given
    frontend::StoredValue Read() override { return value; }
    frontend::StoreWrite Write(const std::string& text) override {
        written.push_back(text);
        if (writeResult == frontend::StoreWrite::Written) {
            value = {frontend::StoredValue::Status::Text, text};
        }
        return writeResult;
    }
};

}  // namespace quillow::test
