#pragma once
// A few measurements as a real instrument would hold them after some weeks of work: round and
// rectangular flues of common sizes, dated in the days before today, one of them failing its
// flow limit. The drop-in simulator library starts with these.

#include "Platform.h"

#include <string>
#include <vector>

namespace sample {
std::vector<std::string> Records(const LocalDateTime& today);
} // namespace sample
