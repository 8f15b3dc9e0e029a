// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>
#include <QVector>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "history/ring_follower.h"
#include "views/scales/clock_ticks.h"
#include "views/waterfall/drawn_ring.h"
#include "views/waterfall/view_key.h"

class WaterfallBuffer;

// The history as a colour image inside the plot. Row r covers view y r ... r + 1,
// column c covers view x c + x_offset ... c + x_offset + 1.
//
// It keeps its own copy of the history's ring (as floats, with the rows'
// clock times), so a redraw after k pushed rows takes only those k rows, and
// the picture and its times stay those of the last redraw while more rows
// are pushed (the redraw cadence). The plot
// draws it with render(), from its paint only; as a plottable it draws
// nothing into its layer. Colours are made only for what is drawn, at the
// resolution it is drawn at (DrawnRing), and only when the image is drawn,
// so levels set twice between two draws (data levels, then the bar's) cost
// nothing extra. NaN cells take the background's colour, so the image is
// opaque; infinite ones take the colour map's end they lie beyond.
class WaterfallImage : public QCPAbstractPlottable {
    Q_OBJECT
  public:
    WaterfallImage(QCPAxis* key_axis, QCPAxis* value_axis);

    // Follows the history and takes its smallest and largest finite value as
    // levels. A history without any finite value leaves the levels as they
    // were. Throws std::bad_alloc when a history of a new size cannot be
    // copied; the image then holds nothing (it never draws a half-made copy).
    void set_data(const WaterfallBuffer& history);

    // Levels as given: low maps to the table's first colour, high to its
    // last, so crossed levels (low above high) reverse the map.
    void set_levels(double low, double high);
    // lower is the low level, upper the high one, left unordered.
    QCPRange levels() const;

    // lut_size opaque colours, low to high.
    void set_lookup_table(const QVector<QRgb>& lut);
    // Cells without a value take this colour (the plot's background).
    void set_no_value_colour(QRgb colour) { no_value_ = colour; }

    void set_x_offset(double x) { x_offset_ = x; }
    double x_offset() const { return x_offset_; }

    // Cell edges softened by about a device pixel, instead of sharp cells.
    void set_smooth(bool on) { smooth_ = on; }
    bool smooth() const { return smooth_; }

    int depth() const { return depth_; }
    int bins() const { return bins_; }
    // The clock times of the rows drawn (none while the image holds nothing).
    RowTimes row_times() const { return {times_, head_}; }

    // True once after a render that could not have the memory for its
    // colours (and drew no data).
    bool take_colours_refused() { return std::exchange(colours_refused_, false); }

    // Rows coloured by the last render for the screen.
    int rows_coloured_last() const { return rows_coloured_last_; }

    // Everything the picture of region (widget pixels, drawn at dpr device
    // pixels per pixel) over background depends on.
    ViewKey key(const QRect& region, qreal dpr, QRgb background) const;

    // Draws the picture of region into image: region.size() * dpr device
    // pixels, each showing the cell under its centre (background where no
    // cell is), then softened when smooth. image is made to that size and
    // format (RGB32). fresh: from colours made for this render alone,
    // leaving the screen's colours as they are (a reference to compare the
    // screen with, or an export).
    void render(QImage& image, const QRect& region, qreal dpr, QRgb background, bool fresh);

    double selectTest(const QPointF& pos, bool onlySelectable,
                      QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange,
                         QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

  protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

  private:
    // Storage for a history of this size; std::bad_alloc when it cannot be had.
    void allocate(int depth, int bins);
    void copy_row(const WaterfallBuffer& history, int physical_row);
    // Draws the cells into image (already filled with the background).
    bool draw_cells(QImage& image, const QRect& region, qreal dpr, DrawnRing& ring);

    int depth_ = 0;
    int bins_ = 0;
    int head_ = 0;
    bool have_data_ = false;
    std::uint64_t data_version_ = 0;     // every change of the copy
    std::uint64_t colours_version_ = 0;  // every new table
    RingFollower follower_;
    std::vector<float> values_;        // physical ring, depth_ x bins_
    std::vector<std::int64_t> times_;  // physical ring, depth_
    DrawnRing drawn_;
    std::vector<int> columns_;  // drawn column per device pixel

    double low_ = 0.0, high_ = 1.0;
    QVector<QRgb> lut_;
    QRgb no_value_ = 0xff000000;
    int rows_coloured_last_ = 0;
    bool colours_refused_ = false;

    double x_offset_ = 0.0;
    bool smooth_ = false;
};
