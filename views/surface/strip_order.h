// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

// The order in which the surface's cells are drawn: nearest the eye first,
// so that the depth test turns away the fragments of cells hidden behind
// them before they are coloured (a software rasteriser spends most of a
// zoomed frame colouring fragments that a nearer cell later covers).
//
// The mesh is drawn as triangle strips, one per row of cells, held twice in
// one index buffer: first every row with its columns rising, then every row
// with its columns falling (both with the same diagonal in each cell, so the
// surface does not change shape with the direction it is seen from). A draw
// is a list of pieces of those strips.
class StripOrder {
  public:
    struct Piece {
        int first;  // index in the buffer
        int count;  // indices, at least 4 (two triangles)
    };

    // The index buffer of a mesh of `rows` x `columns` vertices (row major):
    // vertex (r, c) is r * columns + c. Cell (r, c) is cut from (r + 1, c)
    // to (r, c + 1) in both halves.
    static std::vector<std::uint32_t> indices(int rows, int columns);

    // Indices per strip of a mesh `columns` vertices wide.
    static int strip_length(int columns) { return 2 * columns; }
    // Where the falling strips begin, for a mesh of `rows` x `columns` vertices.
    static int falling_start(int rows, int columns) { return (rows - 1) * strip_length(columns); }

    // The pieces that draw every cell once, nearest first: row_x and
    // column_y are the mesh's vertex positions (rising), eye_x and eye_y the
    // eye's place over the plane. Cells on either side of the eye cannot
    // hide one another, so each side is drawn outward from it.
    static std::vector<Piece> near_first(const std::vector<double>& row_x,
                                         const std::vector<double>& column_y, double eye_x,
                                         double eye_y);

    // The cells a piece draws.
    static int cells(const Piece& p) { return p.count / 2 - 1; }

    // Where a piece lies in a mesh of `rows` x `columns` vertices: its row
    // of cells and the vertex columns it spans.
    struct Span {
        int row, first_column, last_column;
    };
    static Span span(const Piece& p, int rows, int columns);
    // The pieces cut into pieces of at most `most` cells, in the same order
    // (so that a piece out of view can be left out).
    static std::vector<Piece> split(const std::vector<Piece>& pieces, int most);
};
