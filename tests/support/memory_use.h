// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Memory figures of this process for tests that must stay flat.

// Resident set size in MB (/proc/self/statm).
double resident_mb();
// The peak resident set size in MB (VmHWM) since the last reset_peak().
double peak_resident_mb();
void reset_peak();

// Bytes the allocator has handed out and not had back, in MB: with
// AddressSanitizer its own count (freed blocks it holds in quarantine are not
// in use), otherwise glibc's.
double heap_in_use_mb();
