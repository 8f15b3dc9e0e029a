#pragma once

#include <qcustomplot.h>
#include <QVector>
#include <optional>
#include <utility>
#include <vector>

#include "history/ring_follower.h"
#include "views/drawn_ring.h"

class WaterfallBuffer;

// The history as a colour image inside the plot. Row r covers view y r ... r + 1,
// column c covers view x c + x_offset ... c + x_offset + 1.
//
// It keeps its own copy of the history's ring (as floats), so a redraw after
// k pushed rows takes only those k rows. Colours are made only for what is
// drawn, at the resolution it is drawn at (DrawnRing), and only when the
// image is drawn, so levels set twice between two draws (data levels, then
// the bar's) cost nothing extra. The ring is drawn in two pieces at its seam,
// under one mapping, so they meet without a seam, smoothed or not. NaN cells
// take the background's colour, so the image is opaque; infinite ones take
// the colour map's end they lie beyond.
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

    // Smooth scaling when drawn, instead of sharp cells.
    void set_smooth(bool on) { smooth_ = on; }
    bool smooth() const { return smooth_; }

    int depth() const { return depth_; }
    int bins() const { return bins_; }

    // True once after a draw that could not have the memory for its colours
    // (and drew no data).
    bool take_colours_refused() { return std::exchange(colours_refused_, false); }

    // Rows coloured by the last draw.
    int rows_coloured_last() const { return rows_coloured_last_; }
    // While on, draw() draws nothing: the plot shows the image from a copy
    // of its own and only wants the other layers when it fills its buffers.
    void set_painted_elsewhere(bool on) { painted_elsewhere_ = on; }

    // Draws the image with sharp cells straight into image, whose pixels are
    // the widget's pixels in region, over background: what draw() paints,
    // without a painter, so rows are copied rather than scaled. False (and
    // nothing drawn) where it cannot: smoothing, a device pixel ratio, an
    // image of another size or format.
    bool draw_sharp(QImage& image, const QRect& region, QRgb background);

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
    // The visible cells and where their columns land, with the colours
    // brought up to date; nothing when no cell is visible.
    struct Visible {
        int col0, col1, row0, row1;
        double x0, x1;  // pixels of the columns' left and right edges
    };
    std::optional<Visible> prepare();
    void copy_row(const WaterfallBuffer& history, int physical_row);
    void draw_piece(QCPPainter* painter, int first, int last, int first_image_row,
                    const QRectF& columns) const;

    int depth_ = 0;
    int bins_ = 0;
    int head_ = 0;
    bool have_data_ = false;
    RingFollower follower_;
    std::vector<float> values_;  // physical ring, depth_ x bins_
    DrawnRing drawn_;
    std::vector<int> columns_;  // image column per pixel, for draw_sharp

    double low_ = 0.0, high_ = 1.0;
    QVector<QRgb> lut_;
    QRgb no_value_ = 0xff000000;
    int rows_coloured_last_ = 0;
    bool painted_elsewhere_ = false;
    bool colours_refused_ = false;

    double x_offset_ = 0.0;
    bool smooth_ = false;
};
