// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/waterfall/waterfall_plot.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/viewer_parameters.h"
#include "history/waterfall_buffer.h"
#include "views/paint/area_composite.h"
#include "views/paint/area_layer.h"
#include "views/paint/image_layer.h"
#include "views/paint/paint_scheduler.h"
#include "views/paint/plot_internals.h"
#include "views/scales/clock_ticker.h"
#include "views/scales/color_maps.h"
#include "views/scales/scaled_ticker.h"
#include "views/waterfall/bar_handles.h"
#include "views/waterfall/rich_title.h"
#include "views/waterfall/waterfall_image.h"

namespace {
// Builds the waterfall page and runs its display state: layers, axes, title and colour bar, the
// levels and colour map shared by bar and image, and the limits on panning and zooming. New
// history goes to the image, which is then queued for a repaint of its layer; changes to the
// levels, colour map or view box also queue a full replot. The bar's levels and gradient are the
// state kept here, and helpers copy them to the image. Range changes pass through a handler that
// clamps them and refreshes the axis label.
const QColor dark_background(0, 0, 0);
const QColor axis_colour(210, 210, 210);

bool antialiasing_on = false;
// Plots enter this set in their constructor and leave it in their destructor, so a change of the
// global setting reaches those that exist. The function-local static is built on first use,
// whatever the order of static initialisation.
QSet<WaterfallPlot*>& live_plots() {
    static QSet<WaterfallPlot*> plots;
    return plots;
}
}  // namespace

WaterfallPlot::WaterfallPlot(QWidget* parent) : QCustomPlot(parent) {
    live_plots().insert(this);
    repaints_ = new PaintScheduler([this] { paint_pending_layers(); }, this);
    apply_antialiasing();
    setBackground(QBrush(dark_background));
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    view_rect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
    view_rect()->setRangeZoom(Qt::Horizontal | Qt::Vertical);
    // Row 0 at the top.
    yAxis->setRangeReversed(true);

    // The image below everything else on a buffer of its own: the grid stays hidden
    // under a waterfall anyway, and a new row repaints only this buffer.
    image_layer_ = new ImageLayer(this, QStringLiteral("image"));
    // Passing the background layer's own index puts the new layer directly below it;
    // insert_layer_above() passes index + 1 for the opposite side.
    PlotInternals::insert_layer(this, layer(QStringLiteral("background"))->index(), image_layer_);
    image_layer_->setMode(QCPLayer::lmBuffered);
    image_ = new WaterfallImage(xAxis, yAxis);
    image_->setLayer(image_layer_);
    image_->set_no_value_colour(dark_background.rgb());
    xAxis->grid()->setVisible(false);
    yAxis->grid()->setVisible(false);

    x_ticker_.reset(new ScaledTicker);
    y_ticker_.reset(new ScaledTicker);
    xAxis->setTicker(x_ticker_);
    yAxis->setTicker(y_ticker_);
    // Wraps the plain y ticker and is not given to the axis yet: set_clock_axis() swaps the two.
    // The row times are read through image_ at each call, so they follow the rows drawn.
    clock_ticker_.reset(new ClockTicker(
        y_ticker_, [this] { return image_->row_times(); },
        [this](bool any_time) { time_ticks_generated(any_time); }));
    style_axis(xAxis);
    style_axis(yAxis);
    connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this](const QCPRange& r) { keep_in_limits(xAxis, r); });
    connect(yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this](const QCPRange& r) { keep_in_limits(yAxis, r); });

    // The new top row pushes the axis rect down to row 1, which is why the colour bar goes to (1,
    // 1) below.
    plotLayout()->insertRow(0);
    title_ = new RichTitle(this);
    title_->setLayer(QStringLiteral("overlay"));
    plotLayout()->addElement(0, 0, title_);

    colorbar_ = new QCPColorScale(this);
    colorbar_->setType(QCPAxis::atRight);
    colorbar_->setLabel(QStringLiteral("Amplitude (dB)"));
    colorbar_->setRangeDrag(false);
    colorbar_->setRangeZoom(false);
    colorbar_->setBarWidth(14);
    style_axis(colorbar_->axis());
    plotLayout()->addElement(1, 1, colorbar_);
    (new BarHandles(this, colorbar_))->setLayer(QStringLiteral("axes"));
    auto* margins = new QCPMarginGroup(this);
    // The shared group gives view and bar equal top and bottom margins, so the gradient strip
    // lines up with the view.
    view_rect()->setMarginGroup(QCP::msTop | QCP::msBottom, margins);
    colorbar_->setMarginGroup(QCP::msTop | QCP::msBottom, margins);

    // Tick labels every 100 to 150 pixels: the lengths come from the last
    // layout, and a layout that changed them asks for one more pass.
    connect(this, &QCustomPlot::beforeReplot, this, &WaterfallPlot::follow_axis_lengths);
    // Compares the lengths the tickers got before this layout with the size it produced. If wider
    // labels shrink the view from 800 to 790 pixels, another replot is queued, and its
    // beforeReplot hands over 790; the passes stop once the size settles.
    connect(this, &QCustomPlot::afterLayout, this, [this] {
        if (x_ticker_->axis_length() != view_rect()->width() ||
            y_ticker_->axis_length() != view_rect()->height())
            replot(rpQueuedReplot);
        // refresh_time_ticks() compares against this width to decide whether new clock labels
        // still fit the layout.
        time_label_width_ = widest_time_label();
    });

    set_colormap(QStringLiteral("viridis"));
}

WaterfallPlot::~WaterfallPlot() {
    live_plots().remove(this);
}

void WaterfallPlot::style_axis(QCPAxis* axis) {
    const QPen pen(axis_colour);
    axis->setBasePen(pen);
    axis->setTickPen(pen);
    axis->setSubTickPen(pen);
    axis->setTickLabelColor(axis_colour);
    axis->setLabelColor(axis_colour);
}

// configure() sets the bar's levels from the parameters, so it must run before attach_colorbar()
// puts them on the image. An unknown map name leaves the previous map in place.
void WaterfallPlot::setup_page(const ViewerParameters& p, const QString& colormap_name) {
    set_title_text(QString());
    set_colormap(colormap_name);
    configure(p);
    attach_colorbar();
}

void WaterfallPlot::clear_items() {
    clearItems();
    request_layer_repaint(layer(QStringLiteral("overlay")));
}

void WaterfallPlot::update_image(const WaterfallBuffer& history) {
    // Before the copy: a copy that fails (std::bad_alloc) leaves an empty image to show.
    request_layer_repaint(image_layer_);
    // Clock times move down with their rows.
    if (time_axis_layer_) request_layer_repaint(time_axis_layer_);
    image_->set_data(history);
    // The new data brings its own levels, so held ones have to be put back after the copy, not
    // before it.
    if (hold_bar_levels_) image_->set_levels(bar_low_, bar_high_);
}

void WaterfallPlot::attach_colorbar() {
    apply_bar_to_image();
}

void WaterfallPlot::apply_bar_to_image() {
    image_->set_lookup_table(lut_);
    image_->set_levels(bar_low_, bar_high_);
    request_layer_repaint(image_layer_);
}

void WaterfallPlot::set_colormap(const QString& name) {
    const auto gradient = color_maps::gradient(name);
    if (!gradient) return;
    colormap_name_ = name;
    gradient_ = *gradient;
    lut_ = color_maps::lookup_table(*gradient);
    show_gradient();
    apply_bar_to_image();
    replot(rpQueuedReplot);
}

QStringList WaterfallPlot::colormap_names() {
    return color_maps::names();
}

void WaterfallPlot::show_gradient() {
    // The bar's axis always runs upwards; with crossed levels the image maps
    // the larger value to the low end of the map, so the bar shows the map
    // upside down and both tell the same.
    colorbar_->setGradient(bar_low_ > bar_high_ ? gradient_.inverted() : gradient_);
}

// Levels may be crossed: low -20 with high -80 gives the bar the range -80 to -20 and an inverted
// gradient, while the image gets -20 and -80 unchanged. Equal levels of -40 give the bar -40.5 to
// -39.5.
void WaterfallPlot::set_colorbar_levels(double low, double high) {
    const bool was_crossed = bar_low_ > bar_high_;
    bar_low_ = low;
    bar_high_ = high;
    if ((low > high) != was_crossed) show_gradient();
    // The bar's axis needs an ordered range with some width; the image takes the levels as they
    // are.
    double a = std::min(low, high), b = std::max(low, high);
    if (!(b > a)) {
        a -= 0.5;
        b += 0.5;
    }
    colorbar_->setDataRange(QCPRange(a, b));
    apply_bar_to_image();
    replot(rpQueuedReplot);
}

// Switching off changes nothing at once; the image keeps the bar's levels until the next
// update_image().
void WaterfallPlot::set_hold_bar_levels(bool on) {
    hold_bar_levels_ = on;
    if (on) apply_bar_to_image();
}

QCPRange WaterfallPlot::image_levels() const {
    return image_->levels();
}
QCPRange WaterfallPlot::colorbar_levels() const {
    // Filled in member by member because the QCPRange constructor would sort the two ends and lose
    // a crossing.
    QCPRange r;  // unordered, as image_levels()
    r.lower = bar_low_;
    r.upper = bar_high_;
    return r;
}

void WaterfallPlot::set_interpolation(bool on) {
    image_->set_smooth(on);
    request_layer_repaint(image_layer_);
}

bool WaterfallPlot::interpolation() const {
    return image_->smooth();
}
double WaterfallPlot::image_x_offset() const {
    return image_->x_offset();
}

void WaterfallPlot::set_view_box(double x0, double x1, double y0, double y1) {
    // Must come before the setRange() calls: they emit rangeChanged, and keep_in_limits() would
    // clamp the new range to the old box.
    limits_ = {x0, x1, y0, y1};
    xAxis->setRange(x0, x1);
    yAxis->setRange(y0, y1);
    replot(rpQueuedReplot);
}

bool WaterfallPlot::can_show(const ViewBox& box) {
    return QCPRange::validRange(box.x0, box.x1) && QCPRange::validRange(box.y0, box.y1);
}

// Shifts a range back inside the limits with its width kept, or cuts it to the limits if it is as
// wide or wider. With limits 0 to 100, -10 to 30 becomes 0 to 40, and 90 to 120 becomes 70 to 100.
void WaterfallPlot::keep_in_limits(QCPAxis* axis, const QCPRange& range) {
    if (!clamping_) {
        const double lo = axis == xAxis ? limits_.x0 : limits_.y0;
        const double hi = axis == xAxis ? limits_.x1 : limits_.y1;
        QCPRange c = range;
        if (c.size() >= hi - lo)
            c = QCPRange(lo, hi);
        else if (c.lower < lo)
            c = QCPRange(lo, lo + c.size());
        else if (c.upper > hi)
            c = QCPRange(hi - c.size(), hi);
        // Rounding in the sums above could leave an end just past its limit.
        c.lower = std::max(c.lower, lo);
        c.upper = std::min(c.upper, hi);
        if (c.lower != range.lower || c.upper != range.upper) {
            // setRange() emits rangeChanged and re-enters this method; the flag makes the inner
            // call skip clamping and only refresh the label.
            clamping_ = true;
            axis->setRange(c);
            clamping_ = false;
        }
    }
    update_axis_label(axis);
}

void WaterfallPlot::set_title_text(const QString& rich_text) {
    if (rich_text == title_->html()) return;
    title_->set_html(rich_text);
    request_layer_repaint(title_->layer());
}

QString WaterfallPlot::title_text() const {
    return title_->html();
}

QRect WaterfallPlot::colorbar_rect() const {
    return colorbar_->outerRect();
}
QRect WaterfallPlot::colorbar_strip_rect() const {
    return colorbar_->axis()->axisRect()->rect();
}

// The replot brings the layers' buffers up to date first. grab() then runs paintEvent() before it
// returns, so the flag covers just that paint, which draws the image anew and leaves the kept view
// picture untouched.
QImage WaterfallPlot::render_to_image() {
    replot();
    fresh_paint_ = true;
    const QImage image = grab().toImage();
    fresh_paint_ = false;
    return image;
}

void WaterfallPlot::set_global_antialiasing(bool on) {
    antialiasing_on = on;
    for (WaterfallPlot* plot : live_plots()) plot->apply_antialiasing();
}

bool WaterfallPlot::global_antialiasing() {
    return antialiasing_on;
}

void WaterfallPlot::apply_antialiasing() {
    // Takes effect at the next redraw; nothing is redrawn here.
    setAntialiasedElements(antialiasing_on ? QCP::aeAll : QCP::aeNone);
    // Elements in neither set follow their own antialiasing flags, so switching off has to name
    // them all here.
    setNotAntialiasedElements(antialiasing_on ? QCP::aeNone : QCP::aeAll);
}
