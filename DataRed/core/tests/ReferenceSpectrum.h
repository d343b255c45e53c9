#pragma once

#include <cstdint>
#include <vector>

// The 40-point spectrum from which reference_values.py computes the reference results.
inline const std::vector<std::int32_t> referenceCounts = {1200, 1271, 1250, 1321, 1300, 1279, 1350, 1330, 1406, 1405,
                                                          1449, 1693, 2057, 2833, 3856, 5044, 6116, 6487, 6166, 5144,
                                                          3914, 2941, 2215, 1809, 1708, 1627, 1704, 1756, 1857, 1995,
                                                          1907, 1855, 1755, 1708, 1774, 1753, 1824, 1803, 1782, 1853};
