// SPDX-License-Identifier: GPL-3.0-or-later
// The 2D plot's axes: seconds and frequency offsets as specified, or on the
// user's choice clock times and absolute frequencies.
#include <QFontMetrics>

#include "common/viewer_parameters.h"
#include "views/paint/area_layer.h"
#include "views/paint/plot_internals.h"
#include "views/scales/axis_units.h"
#include "views/scales/bin_x.h"
#include "views/scales/clock_ticker.h"
#include "views/scales/scaled_ticker.h"
#include "views/waterfall/waterfall_image.h"
#include "views/waterfall/waterfall_plot.h"

namespace {
const QString x_text = QStringLiteral("Frequency Offset");
const QString x_absolute_text = QStringLiteral("Frequency");
const QString x_unit = QStringLiteral("Hz");
const QString y_text = QStringLiteral("Time");
const QString y_unit = QStringLiteral("s");
// What the axes count when their scale cannot place values in the unit.
const QString x_fallback_unit = QStringLiteral("bins");
const QString y_fallback_unit = QStringLiteral("rows");
// How far the time axis' ticks reach into the view (5 pixels, and a pixel
// of antialiasing); the plot's paint takes the view's inside as untouched by
// the axis layer (see edge in waterfall_plot.cpp, 8).
constexpr int time_ticks_reach = 6;
}  // namespace

void WaterfallPlot::configure(const ViewerParameters& p) {
    image_->set_x_offset(bin_x_offset(p.waterfall_fbins));
    x_scale_ = p.freq_scale * 1000.0;
    y_scale_ = p.sampling_period / 1000.0;
    half_span_hz_ = p.freq_offset * 1000.0;
    set_view_box(full_view_box(p));
    update_axis_label(xAxis);
    update_axis_label(yAxis);
    set_colorbar_levels(p.amp_min, p.amp_max);
}

void WaterfallPlot::follow_axis_lengths() {
    x_ticker_->set_axis_length(view_rect()->width());
    y_ticker_->set_axis_length(view_rect()->height());
}

void WaterfallPlot::update_axis_label(QCPAxis* axis) {
    const QCPRange r = axis->range();
    if (axis == xAxis) {
        if (const auto band = absolute_band()) {
            // One unit for the visible range, as the offsets get an SI prefix for theirs.
            const FrequencyFormat f = frequency_labels::format_for(
                centre_hz_ + r.lower * x_scale_, centre_hz_ + r.upper * x_scale_, x_scale_);
            x_ticker_->set_factor(x_scale_ / f.divisor);
            x_ticker_->set_offset(centre_hz_ / f.divisor);
            axis->setLabel(QStringLiteral("%1 (%2)").arg(x_absolute_text, f.unit));
            return;
        }
        const AxisUnits units =
            axis_units(x_text, x_unit, x_fallback_unit, x_scale_, r.lower, r.upper);
        x_ticker_->set_factor(units.factor);
        x_ticker_->set_offset(0);
        axis->setLabel(units.label);
        return;
    }
    const AxisUnits units = axis_units(y_text, y_unit, y_fallback_unit, y_scale_, r.lower, r.upper);
    y_ticker_->set_factor(units.factor);
    y_plain_label_ = units.label;
    clock_ticker_->set_plain_unit(units.unit);
    axis->setLabel(clock_ticker_on_ && clock_ticker_->any_time()
                       ? QStringLiteral("%1 (%2)").arg(y_text, time_zone_name())
                       : units.label);
}

void WaterfallPlot::time_ticks_generated(bool any_time) {
    // Called while the axis makes its ticks, before the layout measures it.
    yAxis->setLabel(any_time ? QStringLiteral("%1 (%2)").arg(y_text, time_zone_name())
                             : y_plain_label_);
}

std::optional<AbsoluteFrequency> WaterfallPlot::absolute_band() const {
    return frequency_labels::absolute_band(centre_hz_, half_span_hz_, x_scale_);
}

void WaterfallPlot::set_centre_frequency(double centre_hz) {
    if (centre_hz == centre_hz_) return;
    centre_hz_ = centre_hz;
    update_axis_label(xAxis);
    replot(rpQueuedReplot);
}

QTimeZone WaterfallPlot::time_zone() const {
    return local_time_ ? QTimeZone::systemTimeZone() : QTimeZone::utc();
}

QString WaterfallPlot::time_zone_name() const {
    return local_time_ ? QStringLiteral("local") : QStringLiteral("UTC");
}

void WaterfallPlot::set_clock_axis(bool on, bool local_time) {
    local_time_ = local_time;
    clock_ticker_->set_zone(time_zone());
    if (on && !time_axis_layer_) {
        time_axis_layer_ =
            new AreaLayer(this, QStringLiteral("time_axis"), [this] { return time_axis_region(); });
        insert_layer_above(time_axis_layer_, QStringLiteral("axes"));
        time_axis_layer_->setMode(QCPLayer::lmBuffered);
        yAxis->setLayer(time_axis_layer_);
        yAxis->setTicker(clock_ticker_);
    } else if (!on && time_axis_layer_) {
        yAxis->setLayer(QStringLiteral("axes"));
        yAxis->setTicker(y_ticker_);
        removeLayer(time_axis_layer_);
        time_axis_layer_ = nullptr;
    }
    clock_ticker_on_ = on;
    update_axis_label(yAxis);
    replot(rpQueuedReplot);
}

QRegion WaterfallPlot::time_axis_region() const {
    // The left margin with the labels and the title, the ticks' reach into
    // the view, and half a label beyond either end of the axis.
    const QRect inner = view_rect()->rect();
    const QRect outer = view_rect()->outerRect();
    const int spill = QFontMetrics(yAxis->tickLabelFont()).height();
    return QRect(QPoint(outer.left(), inner.top() - spill),
                 QPoint(inner.left() + time_ticks_reach, inner.bottom() + spill));
}

bool WaterfallPlot::refresh_time_ticks() {
    const QString label = yAxis->label();
    // The time axis' ticks anew, as a replot would make them; only its layer
    // is repainted, so the other axes keep theirs.
    PlotInternals::setup_tick_vectors(yAxis);
    return yAxis->label() == label && widest_time_label() == time_label_width_;
}

int WaterfallPlot::widest_time_label() const {
    // The labels change with the clock's step, not with every row.
    const QList<QString> labels = yAxis->tickVectorLabels();
    if (labels == measured_labels_ && yAxis->tickLabelFont() == measured_font_)
        return measured_width_;
    // As the axis measures its labels for its margin.
    const QFontMetrics metrics(yAxis->tickLabelFont());
    int widest = 0;
    for (const QString& label : labels)
        widest =
            std::max(widest, metrics.boundingRect(0, 0, 0, 0, Qt::TextDontClip, label).width());
    measured_labels_ = labels;
    measured_font_ = yAxis->tickLabelFont();
    measured_width_ = widest;
    return widest;
}
