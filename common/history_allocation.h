// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>

// Buffers the size of the history (the history itself and the copies the
// views keep of it) are the program's only large allocations. Each one is
// announced here before it is made, so that every failure reaches the
// handlers as std::bad_alloc (a QImage that cannot be had comes back null
// instead of throwing) and tests can make any of them fail.
namespace history_allocation {

// Throws std::bad_alloc when a buffer of this many bytes is to be refused.
void check(std::size_t bytes);

// Tests: refuse(bytes) decides, for every history-sized buffer from now on,
// whether it fails. An empty function lifts the rule.
void set_test_rule(std::function<bool(std::size_t bytes)> refuse);

}  // namespace history_allocation
