// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The 2D views measure x in bins from the centre of the band: bin k of a row
// of `bins` covers x from k + bin_x_offset(bins) to one more, so the centre
// frequency (bin bins/2, once the halves of a frame are swapped) starts at
// x = 0 and the whole row spans x = -bins/2 ... bins/2. The image, the trace,
// the cursor readout and the crop's full view all place bins through this one
// offset, so that what one shows at an x the others read at the same x.
constexpr double bin_x_offset(int bins) {
    return -bins / 2.0;
}
