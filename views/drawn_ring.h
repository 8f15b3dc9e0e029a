#pragma once

#include <QImage>
#include <QVector>
#include <vector>

// The colours the 2D image is drawn from, made only at the resolution they
// are drawn at: of the visible columns [col0, col1) of the value ring, one
// per pixel when there are more columns than pixels (the column under the
// pixel's centre), else every one. A new row costs one drawn row of colour;
// new levels or another colour table recolour what is drawn, not the whole
// history.
//
// Rows keep the ring's physical order (image row p + 1 holds physical row
// p) with a guard row above and below, copies of the last and the first
// physical row, so that the ring can be drawn in two pieces whose smoothing
// reaches across the seam.
class DrawnRing {
  public:
    void set_columns(int col0, int col1, int width);
    int columns() const { return int(source_.size()); }
    // Value column shown in image column j.
    int source_column(int j) const { return source_[size_t(j)]; }

    // lut: colours from low to high; infinite values take the end they lie
    // beyond, NaN is transparent.
    void set_colours(const QVector<QRgb>& lut, double low, double high);

    void row_changed(int physical_row);
    void invalidate();  // every value changed

    // Brings the image up to date with values (depth x bins, physical rows).
    // Returns the number of rows coloured.
    int update(const std::vector<float>& values, int depth, int bins);
    const QImage& image() const { return image_; }

  private:
    void take_row(const std::vector<float>& values, int bins, int p);
    void colour_row(int p);

    int col0_ = 0, col1_ = 0, width_ = 0;
    std::vector<int> source_;
    bool columns_changed_ = true;

    QVector<QRgb> lut_;
    double low_ = 0, high_ = 1;
    bool colours_changed_ = true;

    int depth_ = 0;
    bool all_changed_ = true;
    std::vector<int> pending_;
    std::vector<float> drawn_;  // depth x columns, the values drawn
    QImage image_;
};
