#pragma once

#include <qcustomplot.h>
#include <QImage>
#include <QVector>
#include <cstdint>
#include <vector>

#include "history/ring_follower.h"
#include "views/thinned_ring.h"

class WaterfallBuffer;

// The history as a colour image inside the plot. Row r covers view y r ... r + 1,
// column c covers view x c + x_offset ... c + x_offset + 1.
//
// It keeps its own copy of the history's ring (as floats) and a ring image of
// the same layout, so a redraw after k pushed rows colours only those k rows and
// the image is drawn in two pieces at the ring's seam. Everything is recoloured
// only when the levels, the colour table or the size change. Colouring happens
// when the image is drawn, so levels set twice between two draws (data levels,
// then the bar's) cost nothing extra. NaN cells are transparent.
class WaterfallImage : public QCPAbstractPlottable {
    Q_OBJECT
  public:
    WaterfallImage(QCPAxis* key_axis, QCPAxis* value_axis);

    // Follows the history and takes its smallest and largest value as levels.
    // A history without any value leaves the levels as they were. Throws
    // std::bad_alloc when a history of a new size cannot be copied; the image
    // then holds nothing (it never draws a half-made copy).
    void set_data(const WaterfallBuffer& history);

    void set_levels(const QCPRange& levels);
    QCPRange levels() const { return levels_; }

    // lut_size opaque colours, low to high.
    void set_lookup_table(const QVector<QRgb>& lut);

    void set_x_offset(double x) { x_offset_ = x; }
    double x_offset() const { return x_offset_; }

    // Smooth scaling when drawn, instead of sharp cells.
    void set_smooth(bool on) { smooth_ = on; }
    bool smooth() const { return smooth_; }

    int depth() const { return depth_; }
    int bins() const { return bins_; }

    // Rows coloured by the last draw, and whether it recoloured everything.
    int rows_coloured_last() const { return rows_coloured_last_; }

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
    void colour_pending();
    void colour_row(int physical_row, double low, double scale);
    void draw_rows(QCPPainter* painter, int first_logical, int count, int first_physical, int col0,
                   int col1, const QImage& source, int source_x, int source_width) const;

    int depth_ = 0;
    int bins_ = 0;
    int head_ = 0;
    bool have_data_ = false;
    RingFollower follower_;
    std::vector<float> values_;  // physical ring, depth_ x bins_
    QImage ring_;                // physical ring, colours
    ThinnedRing thin_;           // the visible columns at drawn width, when much narrower

    QCPRange levels_{0.0, 1.0};
    QCPRange coloured_levels_{0.0, 1.0};
    QVector<QRgb> lut_;
    bool recolour_all_ = true;
    std::vector<int> pending_rows_;
    int rows_coloured_last_ = 0;

    double x_offset_ = 0.0;
    bool smooth_ = false;
};
