// SPDX-License-Identifier: GPL-3.0-or-later
// views/waterfall/: the 2D page. The plot (this class: axes, colour bar,
// layers, view limits), its picture of the history (waterfall_image, drawn_ring),
// the colour bar's handles and level menu, crop, cursor readout and title.
#pragma once

#include <qcustomplot.h>
#include <QImage>
#include <QPointer>
#include <QTimeZone>

#include <optional>

#include "views/page_view.h"
#include "views/paint/area_composite.h"
#include "views/waterfall/crop_range.h"
#include "views/scales/frequency_labels.h"
#include "views/waterfall/view_key.h"

class AreaLayer;
class ClockTicker;
class ImageLayer;
class PaintScheduler;
class RichTitle;
class ScaledTicker;
class WaterfallBuffer;
class WaterfallImage;
struct ViewerParameters;

// The 2D waterfall page: the history as a colour image (frequency across,
// time down, newest row at the top), a one-line rich-text title, a colour bar
// whose ends can be dragged, and axes in seconds and hertz with SI prefixes.
// View x is in bins from the centre, view y in rows. On the user's choice the
// time axis reads the rows' clock times and the frequency axis absolute
// frequencies around a centre.
//
// In clock time the time axis moves with every new row: it sits on a layer of
// its own whose repaint covers only the left margin and the ticks' reach into
// the view, and a new layout follows only when its labels change width.
//
// Level rules: update_image() gives the image the levels of its data;
// attach_colorbar(), set_colormap(), set_colorbar_levels(), configure() and
// dragging the bar put the bar's levels on the image.
//
// The image sits on a buffered layer of its own, the title and cursor lines on
// the overlay layer, so an image update or a cursor move repaints only its
// layer. Changes are painted soon after, merged and paced by a
// PaintScheduler (at most at the display's rate, never more often than the
// paint's own cost allows), so rows arriving faster than the screen shows
// them cost no paint each; nobody needs to call replot().
class WaterfallPlot : public QCustomPlot, public PageView {
    Q_OBJECT
  public:
    explicit WaterfallPlot(QWidget* parent = nullptr);
    ~WaterfallPlot() override;

    // The page: update_image() and render_to_image().
    QWidget* page_widget() override { return this; }
    void show_history(const WaterfallBuffer& history) override { update_image(history); }
    QImage page_image() override { return render_to_image(); }

    void setup_page(const ViewerParameters& p, const QString& colormap_name);
    void clear_items();
    void configure(const ViewerParameters& p);
    // Throws std::bad_alloc when a history of a new size cannot be copied (see WaterfallImage).
    void update_image(const WaterfallBuffer& history);
    void attach_colorbar();
    void set_colormap(const QString& name);  // unknown names are ignored
    static QStringList colormap_names();
    void set_interpolation(bool on);
    void set_view_box(double x0, double x1, double y0, double y1);
    void set_view_box(const ViewBox& box) { set_view_box(box.x0, box.x1, box.y0, box.y1); }
    // Whether the axes can take the box as their range (not too wide, too
    // narrow or too far out for the plot's arithmetic).
    static bool can_show(const ViewBox& box);
    // The time axis in clock time (UTC, or the local zone) instead of
    // seconds: the times of the rows drawn (see ClockTicker).
    void set_clock_axis(bool on, bool local_time);
    bool clock_axis() const { return clock_ticker_on_; }
    bool local_time() const { return local_time_; }
    QTimeZone time_zone() const;
    QString time_zone_name() const;  // "UTC" or "local"
    // The frequency axis in absolute frequency around centre_hz (0: offsets
    // from the centre, as specified).
    void set_centre_frequency(double centre_hz);
    double centre_frequency() const { return centre_hz_; }
    // The whole band's absolute frequencies, for the readouts; nothing
    // while the axis shows offsets.
    std::optional<AbsoluteFrequency> absolute_band() const;

    void set_title_text(const QString& rich_text);
    QString title_text() const;
    // lower is the low level, upper the high one, as set: crossed levels
    // (low above high) stay crossed and reverse the colour map.
    QCPRange image_levels() const;
    QCPRange colorbar_levels() const;
    void set_colorbar_levels(double low, double high);
    // While on, image updates keep the bar's levels instead of their data's.
    void set_hold_bar_levels(bool on);
    // The plot as a fresh paint draws it, every layer redrawn and nothing
    // kept used: what the screen must show, and the image an export saves.
    QImage render_to_image();
    static void set_global_antialiasing(bool on);
    // Light axis lines and texts on the dark background.
    static void style_axis(QCPAxis* axis);
    static bool global_antialiasing();

    QString colormap_name() const { return colormap_name_; }
    bool interpolation() const;
    ViewBox view_limits() const { return limits_; }
    QCPRange x_range() const { return xAxis->range(); }
    QCPRange y_range() const { return yAxis->range(); }
    QString x_label() const { return xAxis->label(); }
    QString y_label() const { return yAxis->label(); }
    double x_tick_scale() const { return x_scale_; }  // Hz per bin
    double y_tick_scale() const { return y_scale_; }  // s per row
    double image_x_offset() const;
    // The colour bar's outer rectangle and its gradient strip, in widget pixels.
    QRect colorbar_rect() const;
    QRect colorbar_strip_rect() const;
    QCPColorScale* colorbar() const { return colorbar_; }
    // The waterfall's own axis rect. Other panels may sit above it, so
    // axisRect() (the first in the layout) need not be this one.
    QCPAxisRect* view_rect() const { return xAxis->axisRect(); }
    WaterfallImage* image() const { return image_; }

    // Paints what is waiting to be painted now, instead of when the pacing allows.
    void flush_repaints();
    // The title and cursor lines changed: repaint their layer on the next turn.
    void request_overlay_repaint();
    // Adds a layer made by the caller right above the named one.
    void insert_layer_above(QCPLayer* layer, const QString& below);
    // Repaints a layer when the pacing allows (an AreaLayer only within its
    // areas).
    void request_layer_repaint(QCPLayer* layer);

  signals:
    // A paint could not have the memory for the image's colours and showed
    // no data (emitted after the paint).
    void colours_refused();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    // The end of the colour bar held: the top end shows the larger level.
    enum class Drag { none, top, bottom };

    void keep_in_limits(QCPAxis* axis, const QCPRange& range);
    void update_axis_label(QCPAxis* axis);
    void time_ticks_generated(bool any_time);
    QRegion time_axis_region() const;
    // New clock ticks for the rows drawn now; false when they need a new
    // layout (labels of another width, another title).
    bool refresh_time_ticks();
    int widest_time_label() const;
    void apply_bar_to_image();
    void show_gradient();
    void drag_end_to(double level);
    void follow_axis_lengths();
    void paint_pending_layers();
    QRect view_pixels() const;  // the view with a pixel's margin
    // Whether buffer i draws anything inside rect (widget pixels); kept per
    // buffer with what the answer was found from.
    bool draws_inside(qsizetype i, const QRect& rect);
    // The plot's background (brush, then pixmap) over part of the widget.
    void paint_background(QCPPainter& painter, const QRect& part);
    AreaComposite::Surface surface() const;
    void apply_antialiasing();

    WaterfallImage* image_ = nullptr;
    QCPColorScale* colorbar_ = nullptr;
    RichTitle* title_ = nullptr;
    QSharedPointer<ScaledTicker> x_ticker_;
    QSharedPointer<ScaledTicker> y_ticker_;
    QSharedPointer<ClockTicker> clock_ticker_;
    AreaLayer* time_axis_layer_ = nullptr;  // while the clock axis is on
    bool clock_ticker_on_ = false;
    bool local_time_ = false;
    QString y_plain_label_;      // the seconds axis' label
    int time_label_width_ = -1;  // widest time tick label at the last layout
    // The last labels measured by widest_time_label(), with their font and width.
    mutable QList<QString> measured_labels_;
    mutable QFont measured_font_;
    mutable int measured_width_ = 0;
    double centre_hz_ = 0;
    double half_span_hz_ = 0;
    ImageLayer* image_layer_ = nullptr;
    QList<QPointer<QCPLayer>> pending_layers_;
    PaintScheduler* repaints_ = nullptr;
    // The picture of the view as the screen shows it, and the state it was
    // drawn from: a paint draws it again whenever the state differs.
    QImage view_image_;
    ViewKey view_key_;
    // While on, a paint leaves every kept picture aside and draws from scratch.
    bool fresh_paint_ = false;
    struct InsideProbe {
        const void* buffer = nullptr;
        qint64 stamp = 0;
        QRect rect;
        bool draws = true;
    };
    std::vector<InsideProbe> inside_probes_;
    AreaComposite area_composite_;
    bool clamping_ = false;
    bool hold_bar_levels_ = false;

    QString colormap_name_;
    QCPColorGradient gradient_;  // the colour map, low to high
    QVector<QRgb> lut_;          // the same as the image's table
    double bar_low_ = 0.0;
    double bar_high_ = 1.0;
    ViewBox limits_{-0.5, 0.5, 0.0, 1.0};
    double x_scale_ = 1.0;
    double y_scale_ = 1.0;

    Drag drag_ = Drag::none;
    double drag_start_y_ = 0.0;
    double drag_start_level_ = 0.0;
    double drag_pixels_per_db_ = 1.0;
};
