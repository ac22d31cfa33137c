/*
 * Holds a set of names that differ byte for byte, hashed by the key the file system compares by,
 * so that names it takes for one another share a probe path. A slot holds an entry's index plus
 * one, and the entry points at its bytes in one shared buffer. Add and Remove look a name up by
 * its exact bytes, while Holders counts the live names with an equal key. Remove only marks an
 * entry; Add reclaims the space through Compact when a buffer is full.
 */
#include "engine/NameSet.h"

#include <cstring>

namespace quillow {

namespace {

std::uint64_t Mix(std::uint64_t hash, std::uint64_t value) {
    hash ^= value;
    return hash * 1099511628211ull;
}

}  // namespace

std::uint64_t NameSet::KeyHash(std::string_view name) const {
    std::uint64_t hash = 1469598103934665603ull;
    for (const char32_t unit : platform::NameKey(rules_, name)) hash = Mix(hash, unit);
    // Never 0, so that a slot's entry can be told from an empty one by its hash too.
    return hash | 1;
}

bool NameSet::SameKey(std::string_view a, std::string_view b) const {
    return a == b || platform::NameKey(rules_, a) == platform::NameKey(rules_, b);
}

// The probe ends only at a match or an empty slot. Add keeps at least half the slots empty, so the
// loop cannot run forever, and the mask works because the table size is a power of two.
std::size_t NameSet::Find(std::string_view name, std::uint64_t hash) const {
    if (slots_.empty()) return 0;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint32_t slot = slots_[i];
        if (slot == kEmpty) return slots_.size();
        // A removed slot does not end the search: a name that collided with it may sit further on.
        if (slot == kRemoved) continue;
        const Entry& entry = entries_[slot - 1];
        if (entry.keyHash == hash && View(entry) == name) return i;
    }
}

bool NameSet::Contains(std::string_view name) const {
    return !slots_.empty() && Find(name, KeyHash(name)) != slots_.size();
}

std::size_t NameSet::Holders(std::string_view name) const {
    if (slots_.empty()) return 0;
    const std::uint64_t hash = KeyHash(name);
    const std::size_t mask = slots_.size() - 1;
    std::size_t holders = 0;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint32_t slot = slots_[i];
        if (slot == kEmpty) return holders;
        if (slot == kRemoved) continue;
        const Entry& entry = entries_[slot - 1];
        if (entry.keyHash == hash && SameKey(View(entry), name)) ++holders;
    }
}

void NameSet::Compact() {
    // In place, in the order the names came: no second copy of them.
    std::size_t write = 0;
    std::size_t kept = 0;
    for (const Entry& entry : entries_) {
        if (!entry.alive) continue;
        Entry moved = entry;
        if (moved.offset != write) {
            // Entries stand in buffer order, so bytes only move towards the front; the old and new
            // ranges may overlap, hence memmove.
            std::memmove(names_.data() + write, names_.data() + entry.offset, entry.length);
        }
        moved.offset = static_cast<std::uint32_t>(write);
        write += entry.length;
        entries_[kept++] = moved;
    }
    names_.resize(write);
    entries_.resize(kept);
    garbage_ = 0;
    // Entries have new indexes now, so each old slot number is stale.
    Rehash();
}

void NameSet::Rehash() {
    // Seven entries give 2 * 8 = 16 slots; eight need 18, so 32.
    std::size_t size = 16;
    while (size < 2 * (entries_.size() + 1)) size *= 2;
    slots_.assign(size, kEmpty);
    used_ = 0;
    const std::size_t mask = size - 1;
    for (std::size_t e = 0; e < entries_.size(); ++e) {
        if (!entries_[e].alive) continue;
        std::size_t i = entries_[e].keyHash & mask;
        while (slots_[i] != kEmpty) i = (i + 1) & mask;
        slots_[i] = static_cast<std::uint32_t>(e + 1);
        ++used_;
    }
}

void NameSet::Reserve(std::size_t count, std::size_t bytes) {
    names_.reserve(bytes);
    entries_.reserve(count);
}

void NameSet::Add(std::string_view name) {
    const std::uint64_t hash = KeyHash(name);
    if (!slots_.empty() && Find(name, hash) != slots_.size()) return;
    // Removed names make room before the buffers grow: a run renames a name
    // away for each it adds.
    const bool full = names_.size() + name.size() > names_.capacity() ||
                      entries_.size() == entries_.capacity();
    if (full && garbage_ > 0) Compact();
    // Also builds the table for the first name, when there are no slots. Removed slots count here,
    // since they lengthen probes too.
    if (2 * (used_ + 1) > slots_.size()) Rehash();
    Entry entry;
    entry.keyHash = hash;
    entry.offset = static_cast<std::uint32_t>(names_.size());
    entry.length = static_cast<std::uint16_t>(name.size());
    entry.alive = true;
    names_.append(name);
    entries_.push_back(entry);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i] != kEmpty && slots_[i] != kRemoved) i = (i + 1) & mask;
    // A reused removed slot is already in used_.
    if (slots_[i] == kEmpty) ++used_;
    slots_[i] = static_cast<std::uint32_t>(entries_.size());
}

bool NameSet::Remove(std::string_view name) {
    if (slots_.empty()) return false;
    const std::size_t at = Find(name, KeyHash(name));
    if (at == slots_.size()) return false;
    Entry& entry = entries_[slots_[at] - 1];
    entry.alive = false;
    garbage_ += entry.length + 1;  // the entry too, and so never 0 once one is removed
    slots_[at] = kRemoved;
    return true;
}

}  // namespace quillow
