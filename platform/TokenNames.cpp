#include "platform/TokenNames.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace quillow::platform {

namespace {

long ProcessNumber() {
#ifdef _WIN32
    return static_cast<long>(::_getpid());
#else
    return static_cast<long>(::getpid());
#endif
}

}  // namespace

std::string NewRunToken() {
    // Tokens only tell runs apart. The system's randomness is asked once per
    // process (it can cost more than a rename); each token mixes it with
    // the process, the clock and a count, so that a forked child and its
    // parent never draw the same one.
    static const std::uint64_t seed = [] {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }();
    static std::atomic<std::uint64_t> drawn{0};
    std::uint64_t x = seed ^ (static_cast<std::uint64_t>(ProcessNumber()) << 40) ^
                      static_cast<std::uint64_t>(
                          std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      (++drawn * 0x9E3779B97F4A7C15ull);
    // splitmix64's finaliser: every bit of the input reaches every bit.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    char text[kTokenLength + 1];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(x & 0xFFFFFFFFu));
    return text;
}

bool IsToken(std::string_view text) {
    return text.size() == kTokenLength &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

namespace {

// The mark `name` ends with before its token; empty when none.
std::string_view MarkOf(std::string_view name) {
    for (const std::string_view mark : {kRecoveryMark, kAsideMark}) {
        const std::size_t tail = mark.size() + kTokenLength;
        if (name.size() <= tail) continue;
        if (name.compare(name.size() - tail, mark.size(), mark) != 0) continue;
        if (IsToken(name.substr(name.size() - kTokenLength))) return mark;
    }
    return {};
}

}  // namespace

std::string_view TokenOfName(std::string_view name) {
    if (MarkOf(name).empty()) return {};
    return name.substr(name.size() - kTokenLength);
}

std::string NameBeforeMark(std::string_view name) {
    const std::string_view mark = MarkOf(name);
    if (mark.empty()) return {};
    return std::string(name.substr(0, name.size() - mark.size() - kTokenLength));
}

std::string RecoveryName(const std::string& newName, std::string_view token, std::size_t maxBytes) {
    return detail::MarkedName(newName, kRecoveryMark, token, maxBytes);
}

std::string AsideName(const std::string& name, long serial, std::string_view token) {
    return detail::MarkedName(name + "." + std::to_string(serial), kAsideMark, token, 255);
}

std::string PlaceholderContent(std::string_view token) {
    return "Quillow placeholder " + std::string(token) +
           ": this file holds a name while a file is renamed to it.\n";
}

namespace detail {

std::string MarkedName(const std::string& name, std::string_view mark, std::string_view token,
                       std::size_t maxBytes) {
    if (name.size() + mark.size() + token.size() <= maxBytes) {
        std::string marked;
        marked.reserve(name.size() + mark.size() + token.size());
        return marked.append(name).append(mark).append(token);
    }
    const std::string tail = std::string(mark) + std::string(token);
    // The stem gives way, so that the name still tells what it stands for.
    const std::size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    if (extension.size() + tail.size() >= maxBytes) extension.clear();
    std::size_t keep = maxBytes > tail.size() + extension.size()
                           ? maxBytes - tail.size() - extension.size()
                           : 0;
    if (keep > name.size() - extension.size()) keep = name.size() - extension.size();
    // Never inside a UTF-8 sequence: back off its continuation bytes.
    while (keep > 0 && keep < name.size() &&
           (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) {
        --keep;
    }
    return name.substr(0, keep) + extension + tail;
}

const std::string& ProcessToken() {
    static const std::string token = NewRunToken();
    return token;
}

}  // namespace detail

}  // namespace quillow::platform
