#pragma once
// The run's progress in percent.

namespace quillow::frontend {

// done / total in percent, rounded as 64-bit-significand extended precision
// does it (quotient and product each rounded to 64 significant bits, then
// to the nearest integer, halves to even). 0 when total is 0.
int RunPercent(int done, int total);

}  // namespace quillow::frontend
