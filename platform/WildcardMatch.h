#pragma once
// The wildcard rule of file-name patterns, on names and masks already cut
// into comparable units (folded code points); internal to platform/.
#include <cstddef>

namespace quillow::platform::detail {

// "*" any run of units, "?" any one unit, anything else only itself.
// Greedy match that backtracks only to the last "*": linear in practice, at
// worst the product of the two lengths.
template <class Units>
bool MatchesWildcards(const Units& n, const Units& m) {
    using Unit = typename Units::value_type;
    constexpr Unit star = static_cast<Unit>('*');
    constexpr Unit any = static_cast<Unit>('?');
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t ni = 0;
    std::size_t mi = 0;
    std::size_t starMask = none;
    std::size_t starName = 0;
    while (ni < n.size()) {
        if (mi < m.size() && m[mi] == star) {
            starMask = mi++;
            starName = ni;
        } else if (mi < m.size() && (m[mi] == any || m[mi] == n[ni])) {
            ++mi;
            ++ni;
        } else if (starMask != none) {
            mi = starMask + 1;
            ni = ++starName;
        } else {
            return false;
        }
    }
    while (mi < m.size() && m[mi] == star) ++mi;
    return mi == m.size();
}

}  // namespace quillow::platform::detail
