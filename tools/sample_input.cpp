// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/sample_input.h"

#include <algorithm>

qint64 SampleInput::skip(qint64 count) {
    char scratch[16384];
    qint64 done = 0;
    while (done < count) {
        const qint64 n = read(scratch, std::min<qint64>(count - done, sizeof scratch));
        // Stops at the first empty read, so the result can be below count without the input having
        // ended.
        if (n <= 0) break;
        done += n;
    }
    return done;
}
