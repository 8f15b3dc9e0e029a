// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "history/waterfall_buffer.h"
#include "views/surface/mesh_pool.h"
#include "views/surface/scene_geometry.h"

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float hole = MeshPool::hole;

// The largest finite value of the history's block of logical rows and
// columns, or hole: what a mesh vertex must show.
float block_max(const WaterfallBuffer& h, int r0, int r1, int c0, int c1) {
    float best = hole;
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c) {
            const float v = MeshPool::height(h.at(r, c));
            if (v != hole && (best == hole || v > best)) best = v;
        }
    return best;
}

void expect_blocks(MeshPool& pool, const WaterfallBuffer& h, const std::vector<int>& rows,
                   const std::vector<int>& columns) {
    const auto& heights = pool.heights();
    QCOMPARE(heights.size(), rows.size() * columns.size());
    bool holes = false;
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j < columns.size(); ++j) {
            const int r1 = i + 1 < rows.size() ? rows[i + 1] : rows[i] + 1;
            const int c1 = j + 1 < columns.size() ? columns[j + 1] : columns[j] + 1;
            const float want = block_max(h, rows[i], r1, columns[j], c1);
            holes = holes || want == hole;
            if (heights[i * columns.size() + j] != want)
                QFAIL(qPrintable(QStringLiteral("vertex %1, %2: %3, want %4")
                                     .arg(i)
                                     .arg(j)
                                     .arg(heights[i * columns.size() + j])
                                     .arg(want)));
        }
    QCOMPARE(pool.has_holes(), holes);
}
}  // namespace

class TestMeshPool : public QObject {
    Q_OBJECT
  private slots:
    // Each vertex keeps the largest value of the rows and columns it stands
    // for; cells without a value only count when the whole block has none.
    void blocks_keep_their_largest_value() {
        WaterfallBuffer h(7, 5);
        h.push_row(std::vector<double>{1, kNaN, 3, kNaN, kNaN});
        h.push_row(std::vector<double>{kNaN, 9, kNaN, kNaN, kNaN});
        h.push_row(std::vector<double>{2, 2, 2, 2, 2});
        MeshPool pool;
        const std::vector<int> rows{0, 2, 6}, columns{0, 2, 4};
        pool.set_mesh(rows, columns);
        pool.take(h);
        expect_blocks(pool, h, rows, columns);
        QCOMPARE(pool.heights()[0], 9.0f);  // rows 0 ... 1, columns 0 ... 1
        QCOMPARE(pool.heights()[3], 1.0f);  // rows 2 ... 5: one value among empty cells
        QCOMPARE(pool.heights()[8], hole);  // the oldest row holds nothing yet
    }

    // Rows arrive one by one, the ring wraps, rows are rewritten, the mesh
    // changes: the pooled heights always equal the blocks of the history
    // read newest first.
    void follows_the_history_data() {
        QTest::addColumn<int>("row_step");
        QTest::addColumn<int>("column_step");
        QTest::newRow("every row and column") << 1 << 1;
        QTest::newRow("rows thinned") << 4 << 1;
        QTest::newRow("both thinned, uneven tails") << 3 << 5;
    }
    void follows_the_history() {
        QFETCH(int, row_step);
        QFETCH(int, column_step);
        const int depth = 23, bins = 17;
        WaterfallBuffer h(depth, bins);
        MeshPool pool;
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> level(-3, 30);
        std::vector<double> row(bins);
        for (int step = 0; step < 3 * depth; ++step) {
            for (double& v : row) v = rng() % 9 == 0 ? kNaN : level(rng);
            if (step % 17 == 16)
                h.set_row(int(rng() % depth), row);
            else
                h.push_row(row);
            // Not every change is taken at once, as with frames that lag behind.
            if (step % 3 == 0) continue;
            const int rs = step > 2 * depth ? row_step + 1 : row_step;
            const auto rows = sample_positions(depth, rs);
            const auto columns = sample_positions(bins, column_step);
            pool.set_mesh(rows, columns);
            pool.take(h);
            expect_blocks(pool, h, rows, columns);
        }
    }
};

QTEST_APPLESS_MAIN(TestMeshPool)
#include "test_mesh_pool.moc"
