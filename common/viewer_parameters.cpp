#include "common/viewer_parameters.h"

#include <cmath>

#include "common/number_text.h"

QString RealParameter::text() const {
    if (!read_from_text_ && std::isfinite(value_) && value_ == std::trunc(value_) &&
        std::fabs(value_) < 1e15)
        return QString::number(static_cast<qint64>(value_));
    return real_qtext(value_);
}
