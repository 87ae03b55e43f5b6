// How a row of buttons shares a width too small for all their captions:
// the arithmetic apart from the buttons.
#pragma once

#include <span>
#include <vector>

// Widths for buttons that want `wanted` pixels each in `room` pixels
// together: each as wide as it wants when they all fit; otherwise the
// narrower keep their widths and the wider share what is left alike, the
// first of them taking what the division leaves. No width goes below 0.
std::vector<int> shareRowWidths(std::span<const int> wanted, int room);
