// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/history_allocation.h"

#include <new>
#include <utility>

namespace {
// Keeps one process-wide refusal rule, empty until one is set; the check passes it the byte count
// and throws when it answers true.
std::function<bool(std::size_t)>& rule() {
    static std::function<bool(std::size_t)> r;
    return r;
}
}  // namespace

namespace history_allocation {

void check(std::size_t bytes) {
    if (rule() && rule()(bytes)) throw std::bad_alloc();
}

void set_test_rule(std::function<bool(std::size_t)> refuse) {
    rule() = std::move(refuse);
}

}  // namespace history_allocation
