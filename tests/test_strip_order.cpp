// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "views/surface/strip_order.h"

// The 3D surface's draw order: every cell once, cut along one diagonal
// whatever the direction, and nearest the eye first on each side of it.

namespace {

using Triangle = std::array<std::uint32_t, 3>;

Triangle sorted(Triangle t) {
    std::sort(t.begin(), t.end());
    return t;
}

std::vector<double> positions(int count, double spacing) {
    std::vector<double> v;
    for (int i = 0; i < count; ++i) v.push_back(i * spacing);
    return v;
}

}  // namespace

class TestStripOrder : public QObject {
    Q_OBJECT
  private slots:
    void every_cell_once_nearest_first_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("eye_x");
        QTest::addColumn<double>("eye_y");
        QTest::addColumn<int>("split");  // cells per piece at most; 0: not split
        QTest::addRow("eye over the middle") << 9 << 12 << 4.5 << 16.5 << 0;
        QTest::addRow("eye beyond the last row and column") << 9 << 12 << 50.0 << 90.0 << 0;
        QTest::addRow("eye before the first row and column") << 9 << 12 << -3.0 << -7.0 << 0;
        QTest::addRow("eye on a vertex") << 6 << 5 << 2.0 << 6.0 << 0;
        QTest::addRow("pieces of 3 cells") << 7 << 23 << 3.2 << 40.0 << 3;
        QTest::addRow("pieces of 1 cell") << 4 << 6 << 1.5 << 4.0 << 1;
        QTest::addRow("one row of cells") << 2 << 8 << 0.5 << 9.0 << 0;
        QTest::addRow("one column of cells") << 8 << 2 << 3.5 << 1.0 << 2;
    }
    void every_cell_once_nearest_first() {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(double, eye_x);
        QFETCH(double, eye_y);
        QFETCH(int, split);
        const auto row_x = positions(rows, 1.0), column_y = positions(columns, 3.0);
        const auto indices = StripOrder::indices(rows, columns);
        auto pieces = StripOrder::near_first(row_x, column_y, eye_x, eye_y);
        if (split > 0) pieces = StripOrder::split(pieces, split);

        // The two triangles each cell must give, cut from (r + 1, c) to (r, c + 1).
        const auto w = std::uint32_t(columns);
        std::map<Triangle, int> drawn;
        for (std::uint32_t r = 0; r + 1 < std::uint32_t(rows); ++r)
            for (std::uint32_t c = 0; c + 1 < w; ++c) {
                const std::uint32_t a = r * w + c;
                drawn[sorted({a, a + 1, a + w})] = 0;
                drawn[sorted({a + 1, a + w, a + w + 1})] = 0;
            }

        // Distance of a cell from the eye's cell, along rows and along columns,
        // and on which side of it; within one side the pieces must not come closer.
        const auto cell_of = [](const std::vector<double>& at, double v) {
            int i = 0;
            while (i + 2 < int(at.size()) && at[size_t(i) + 1] <= v) ++i;
            return i;
        };
        const int eye_row = cell_of(row_x, eye_x), eye_column = cell_of(column_y, eye_y);
        std::map<std::pair<bool, bool>, std::pair<int, int>> last_distance;
        for (const auto& p : pieces) {
            QVERIFY(p.count >= 4 && p.count % 2 == 0);
            QVERIFY(p.first >= 0 && p.first + p.count <= int(indices.size()));
            // Triangles of the strip, as the rasteriser makes them.
            for (int i = p.first; i + 2 < p.first + p.count; ++i) {
                const Triangle t =
                    sorted({indices[size_t(i)], indices[size_t(i) + 1], indices[size_t(i) + 2]});
                QVERIFY2(drawn.count(t), "a triangle across the other diagonal");
                ++drawn[t];
            }
            const auto s = StripOrder::span(p, rows, columns);
            QCOMPARE(s.last_column - s.first_column, StripOrder::cells(p));
            const bool below = s.row <= eye_row, left = s.first_column < eye_column;
            QVERIFY(!left || s.last_column <= eye_column);  // a piece stays on one side
            const int dr = std::abs(s.row - eye_row);
            const int dc = left ? eye_column - s.last_column : s.first_column - eye_column;
            auto& last = last_distance[{below, left}];
            if (dr == last.first)
                QVERIFY2(dc >= last.second, "a cell nearer the eye after a farther one");
            QVERIFY2(dr >= last.first, "a row nearer the eye after a farther one");
            last = {dr, dc};
        }
        for (const auto& [triangle, count] : drawn) QCOMPARE(count, 1);
    }
};

QTEST_APPLESS_MAIN(TestStripOrder)
#include "test_strip_order.moc"
