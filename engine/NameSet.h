#pragma once
// The names of a folder as a simulated run keeps them: each name's bytes
// once, in one buffer, and an index by the key the file system compares
// names by. A few dozen bytes a name beside its own, so that a dry run of a
// million files stays within the memory of the real run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/NamingRules.h"

namespace quillow {

class NameSet {
public:
    explicit NameSet(platform::NamingRules rules = {}) : rules_(rules) {}

    // Room for `count` names of `bytes` in all, so that they take no more.
    void Reserve(std::size_t count, std::size_t bytes);
    // Adds `name` unless it is there (as it is, byte for byte).
    void Add(std::string_view name);
    bool Remove(std::string_view name);
    bool Contains(std::string_view name) const;
    // How many names the file system takes for `name` (itself included when
    // it is there).
    std::size_t Holders(std::string_view name) const;
    // Calls `visit` with every name.
    template <class Visit>
    void ForEach(Visit visit) const {
        for (const Entry& entry : entries_) {
            if (entry.alive) visit(View(entry));
        }
    }

private:
    struct Entry {
        std::uint64_t keyHash = 0;
        std::uint32_t offset = 0;  // of its bytes in names_
        std::uint16_t length = 0;
        bool alive = false;
    };
    static constexpr std::uint32_t kEmpty = 0;
    static constexpr std::uint32_t kRemoved = 0xFFFFFFFFu;

    std::string_view View(const Entry& entry) const {
        return std::string_view(names_).substr(entry.offset, entry.length);
    }
    std::uint64_t KeyHash(std::string_view name) const;
    bool SameKey(std::string_view a, std::string_view b) const;
    // The slot of the entry named exactly `name`; slots_.size() when none.
    std::size_t Find(std::string_view name, std::uint64_t hash) const;
    // Drops the removed names' bytes and entries.
    void Compact();
    // The index anew, sized for the entries there are.
    void Rehash();

    platform::NamingRules rules_;
    std::string names_;            // every name's bytes, one after another
    std::vector<Entry> entries_;   // by when they came
    std::vector<std::uint32_t> slots_;  // open addressing by key hash: entry + 1, or empty/removed
    std::size_t used_ = 0;         // slots not empty (removed ones included)
    std::size_t garbage_ = 0;      // bytes of removed names in names_
};

}  // namespace quillow
