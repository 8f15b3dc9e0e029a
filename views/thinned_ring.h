#pragma once

#include <QImage>
#include <vector>

// A copy of a ring image's visible columns, thinned to the pixel width they are
// drawn at. Drawing a wide history (thousands of bins into a few hundred pixels)
// from it reads a few kilobytes per row instead of the whole row. Rows are
// thinned again only when they change, everything when the columns or the
// width change.
class ThinnedRing {
  public:
    // Whether thinning pays: at least two columns fall on every pixel.
    static bool worth_it(int columns, int width) { return width > 0 && columns >= 2 * width; }

    void invalidate();
    // Physical row p of the ring has new colours.
    void row_changed(int p);

    // Columns col0 ... col1-1 of ring, one per pixel of width; each pixel takes
    // the column under its centre. A null image when the memory for it cannot be had.
    const QImage& update(const QImage& ring, int col0, int col1, int width);

  private:
    void thin_row(const QImage& ring, int p);

    QImage thin_;
    std::vector<int> source_col_;
    int col0_ = -1;
    int col1_ = -1;
    bool valid_ = false;
    std::vector<int> pending_;
};
