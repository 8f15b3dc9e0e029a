// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/surface/strip_order.h"

#include <algorithm>

namespace {
// The cell (between vertices i and i + 1) that holds v, clamped to the cells there are.
int cell_of(const std::vector<double>& at, double v) {
    const int below = int(std::upper_bound(at.begin(), at.end(), v) - at.begin()) - 1;
    return std::clamp(below, 0, int(at.size()) - 2);
}
}  // namespace

std::vector<StripOrder::Piece> StripOrder::near_first(const std::vector<double>& row_x,
                                                      const std::vector<double>& column_y,
                                                      double eye_x, double eye_y) {
    std::vector<Piece> out;
    const int rows = int(row_x.size()), columns = int(column_y.size());
    if (rows < 2 || columns < 2) return out;
    const int eye_row = cell_of(row_x, eye_x), eye_column = cell_of(column_y, eye_y);
    const int length = strip_length(columns), falling = falling_start(rows, columns);
    const auto add_row = [&](int r) {
        // Rising from the eye's column to the last cell.
        out.push_back({r * length + 2 * eye_column, 2 * (columns - eye_column)});
        // Falling from the cell before the eye's column to the first: in the
        // falling strip vertex column c is pair columns - 1 - c.
        if (eye_column > 0)
            out.push_back(
                {falling + r * length + 2 * (columns - 1 - eye_column), 2 * (eye_column + 1)});
    };
    out.reserve(size_t(2 * (rows - 1)));
    for (int r = eye_row; r >= 0; --r) add_row(r);
    for (int r = eye_row + 1; r < rows - 1; ++r) add_row(r);
    return out;
}

std::vector<std::uint32_t> StripOrder::indices(int rows, int columns) {
    std::vector<std::uint32_t> out;
    if (rows < 2 || columns < 2) return out;
    const auto w = std::uint32_t(columns);
    out.reserve(2 * size_t(rows - 1) * size_t(strip_length(columns)));
    // A strip a0 b0 a1 b1 ... cuts each cell from b_i to a_(i+1): rising,
    // a is the upper row; falling, the lower one, so that the cut is the same.
    for (std::uint32_t r = 0; r + 1 < std::uint32_t(rows); ++r)
        for (std::uint32_t c = 0; c < w; ++c) {
            out.push_back(r * w + c);
            out.push_back((r + 1) * w + c);
        }
    for (std::uint32_t r = 0; r + 1 < std::uint32_t(rows); ++r)
        for (std::uint32_t c = w; c-- > 0;) {
            out.push_back((r + 1) * w + c);
            out.push_back(r * w + c);
        }
    return out;
}

StripOrder::Span StripOrder::span(const Piece& p, int rows, int columns) {
    const int length = strip_length(columns), falling = falling_start(rows, columns);
    const bool rising = p.first < falling;
    const int offset = rising ? p.first : p.first - falling;
    const int row = offset / length, pair = offset % length / 2;
    if (rising) return {row, pair, pair + cells(p)};
    return {row, columns - 1 - pair - cells(p), columns - 1 - pair};
}

std::vector<StripOrder::Piece> StripOrder::split(const std::vector<Piece>& pieces, int most) {
    std::vector<Piece> out;
    most = std::max(most, 1);
    for (Piece p : pieces) {
        while (cells(p) > most) {
            out.push_back({p.first, 2 * most + 2});
            p.first += 2 * most;
            p.count -= 2 * most;
        }
        out.push_back(p);
    }
    return out;
}
