// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>
#include <QStaticText>
#include <QString>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "views/scales/level_range.h"
#include "views/trace/trace_envelope.h"

// The spectrum trace's drawing: up to four traces of levels over the bins,
// each from its min/max envelope per pixel column (so it costs O(width) to
// draw whatever N is), the markers with their numbers and the names of the
// shown traces in the top right corner.
// Bin c spans view x from c + x_offset to c + 1 + x_offset, as in the
// waterfall below. NaN cells leave gaps.
class TracePlottable : public QCPAbstractPlottable {
    Q_OBJECT
  public:
    enum Trace { newest, max_hold, min_hold, average, trace_count };

    struct Marker {
        int number = 1;  // shown as "1" ... "4"
        double x = 0;    // view x of the bin's centre
        double level = 0;
    };

    TracePlottable(QCPAxis* key_axis, QCPAxis* value_axis);

    // The levels must stay valid until the next set_trace() or draw.
    void set_trace(Trace which, std::span<const double> levels, bool shown, const QString& name);
    bool trace_shown(Trace which) const { return traces_[which].shown; }
    void set_x_offset(double x);
    void set_markers(std::vector<Marker> markers);

    // Recomputes the envelopes for the axes as they are now and returns the
    // finite range of the shown traces in view.
    std::optional<LevelSpan> refresh();

    // The pixel column envelope of a trace as last computed (for tests).
    const TraceEnvelope::Columns& columns(Trace which) const { return traces_[which].columns; }
    static QColor colour(Trace which);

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
    struct Line {
        std::span<const double> levels;
        bool shown = false;
        QString name;
        QStaticText label;  // the name, laid out once
        TraceEnvelope::Columns columns;
        bool stale = true;  // levels changed since the envelope was computed
    };
    // Level to pixel row, clamped just beyond the panel.
    struct LevelMap {
        double scale, offset, top, bottom;
        double operator()(double level) const;
    };
    TraceEnvelope::Axis geometry() const;
    LevelMap level_map() const;
    void compute(Line& line);
    void draw_line(const Line& line, const QColor& colour, const LevelMap& map, int top_pixel,
                   int scale);
    void draw_markers(QPainter* painter, const LevelMap& map);
    void draw_names(QPainter* painter);
    const QStaticText& number_text(int number);
    QFont small_font() const;

    std::array<Line, trace_count> traces_;
    double x_offset_ = 0;
    TraceEnvelope envelope_;
    int bins_ = 0;
    std::vector<Marker> markers_;
    std::array<QStaticText, 4> numbers_;
    QImage canvas_;  // the panel, drawn afresh each time
};
