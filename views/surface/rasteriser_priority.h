// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Mesa's software rasteriser (llvmpipe) colours the 3D view's fragments on
// threads of its own, one per core, which can keep every core busy for the
// whole of a costly frame. Given a lower priority (nice 10), they yield to
// the interface thread, whose reception ticks must fire every period, and
// still take all the time that is left. Returns how many threads it lowered
// (none with another driver, or off Linux).
int lower_rasteriser_priority();
