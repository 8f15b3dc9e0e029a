// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGui/qrgb.h>
#include <QVector>
#include <cstdint>
#include <utility>
#include <vector>

// The colours the 2D image is drawn from, made only at the resolution they
// are drawn at: of the visible columns [col0, col1) of the value ring, one
// per device pixel when there are more columns than pixels (the column under
// the pixel's centre), else every one. A new row costs one drawn row of
// colour. New levels or another colour table recolour rows only as they are
// asked for: a history deeper than the view is tall shows only some of its
// rows in each frame. Rows keep the ring's physical order.
class DrawnRing {
  public:
    void set_columns(int col0, int col1, int width);
    int columns() const { return int(source_.size()); }
    // Value column shown in drawn column j.
    int source_column(int j) const { return source_[size_t(j)]; }

    // lut: colours from low to high; infinite values take the end they lie
    // beyond, NaN takes no_value. The colours are opaque, so a row can be
    // copied onto the screen as it is.
    void set_colours(const QVector<QRgb>& lut, double low, double high, QRgb no_value);

    void row_changed(int physical_row);
    void invalidate();  // every value changed

    // Takes what changed in values (depth x bins, physical rows). False when
    // the colours of a ring of a new shape cannot be had (the same memory
    // rule as the history's): the ring then holds nothing and tries again on
    // the next call.
    bool update(const std::vector<float>& values, int depth, int bins);
    // Lets go of every row (the page is not shown).
    void release();
    // Physical row p in the current colours, columns() of them.
    const QRgb* row(int p);
    // Every row in the current colours.
    void colour_all();

    // Rows coloured since the last call.
    int take_coloured_count() { return std::exchange(coloured_, 0); }

  private:
    void take_row(const std::vector<float>& values, int bins, int p);
    void colour_row(int p);
    void index_row(const float* values, size_t count, std::int32_t* index) const;

    int col0_ = 0, col1_ = 0, width_ = 0;
    std::vector<int> source_;
    bool columns_changed_ = true;

    QVector<QRgb> lut_;
    int lut_size_ = 0;
    std::vector<QRgb> table_;  // lut_, then the colour for no value
    double low_ = 0, high_ = 1;
    QRgb no_value_ = 0xff000000;
    bool colours_changed_ = true;

    int depth_ = 0;
    bool all_changed_ = true;
    std::uint32_t version_ = 1;               // of the colours
    std::vector<std::uint32_t> row_version_;  // the colours each row has
    int coloured_ = 0;
    std::vector<int> pending_;
    std::vector<float> drawn_;   // depth x columns, the values drawn
    std::vector<QRgb> colours_;  // depth x columns
    std::vector<std::int32_t> index_;
};
