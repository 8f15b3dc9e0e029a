// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/viewer_parameters.h"

#include "common/number_text.h"

// The flag alone decides: 9600 gives "9600" as a start value, "9600.0" once read.
QString RealParameter::text() const {
    return read_from_text_ ? real_qtext(value_) : whole_number_qtext(value_);
}
