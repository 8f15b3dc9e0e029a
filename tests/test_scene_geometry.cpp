// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "history/waterfall_buffer.h"
#include "views/surface/mesh_pool.h"
#include "views/surface/scene_geometry.h"

namespace {

// The axis number picks the coordinate: 0 is x, 1 is y, and any other number gives z. This lets
// the tests loop over axes and index the expected lists in x y z order.
double coord(const ScenePoint& p, int axis) {
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// The tolerance scales with b, so b should be the expected value. For b = 600 it allows 6e-7, and
// below 1 it stays at 1e-9, so an expected 0 can still be matched. A NaN on either side makes the
// comparison false, so such a coordinate fails the check that uses it.
bool near(double a, double b) {
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
}

using Points = QList<QList<double>>;  // x, y, z per label

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data. The slots under
// test share their names with the free functions they check, so those calls carry a leading ::,
// without which the name would resolve to the slot itself.
class TestSceneGeometry : public QObject {
    Q_OBJECT
  private slots:
    // Where the three walls land, from their sizes, translations and rotations.
    void grids_land_data() {
        QTest::addColumn<double>("amp_min");
        QTest::addColumn<double>("amp_max");
        QTest::addColumn<int>("depth");
        QTest::addColumn<char>("grid");
        QTest::addColumn<int>("plane_axis");
        QTest::addColumn<double>("plane");
        QTest::addColumn<QList<double>>("extent");  // lo, hi of the two other axes, x y z order

        // The frequency side of the scene is 512 wide whatever the depth, and a level takes ten
        // units of height, so 25 dB ends at 250.
        const QList<double> yz_box{0, 512, 0, 250};
        QTest::newRow("xgrid 0..25") << 0.0 << 25.0 << 600 << 'x' << 0 << 0.0 << yz_box;
        QTest::newRow("ygrid 0..25")
            << 0.0 << 25.0 << 600 << 'y' << 1 << 0.0 << QList<double>{0, 600, 0, 250};
        QTest::newRow("zgrid 0..25")
            << 0.0 << 25.0 << 600 << 'z' << 2 << 0.0 << QList<double>{0, 600, 0, 512};
        // Both walls are 200 high for this range, but the x wall is expected at 100..300 and the y
        // wall in the next row at -100..100. The two extents are therefore pinned separately.
        QTest::newRow("xgrid -10..10")
            << -10.0 << 10.0 << 600 << 'x' << 0 << 0.0 << QList<double>{0, 512, 100, 300};
        QTest::newRow("ygrid -10..10")
            << -10.0 << 10.0 << 600 << 'y' << 1 << 0.0 << QList<double>{0, 600, -100, 100};
        // The floor is expected at the plain minimum, -10, not at ten times it as the lower edge
        // of the y wall is.
        QTest::newRow("zgrid -10..10")
            << -10.0 << 10.0 << 600 << 'z' << 2 << -10.0 << QList<double>{0, 600, 0, 512};
        // Against the first ygrid row, only the extent along x follows the depth; the height stays
        // at 250.
        QTest::newRow("ygrid depth 100")
            << 0.0 << 25.0 << 100 << 'y' << 1 << 0.0 << QList<double>{0, 100, 0, 250};
    }
    void grids_land() {
        QFETCH(double, amp_min);
        QFETCH(double, amp_max);
        QFETCH(int, depth);
        QFETCH(char, grid);
        QFETCH(int, plane_axis);
        QFETCH(double, plane);
        QFETCH(QList<double>, extent);

        const SceneGrids g = scene_grids(depth, amp_min, amp_max);
        const auto segments = grid_segments(grid == 'x'   ? g.xgrid
                                            : grid == 'y' ? g.ygrid
                                                          : g.zgrid);
        // The two axes lying in the wall, in ascending order, which is the order extent uses. For
        // the y wall they are 0 and 2, so extent[0..1] is checked along x and extent[2..3] along
        // z.
        int axes[2], k = 0;
        for (int a = 0; a < 3; ++a)
            if (a != plane_axis) axes[k++] = a;

        // A set, because several segments may share one position and must count as one line.
        std::set<double> across[2];  // positions of the lines along each in-plane axis
        for (const auto& s : segments) {
            QVERIFY(near(coord(s.a, plane_axis), plane));
            QVERIFY(near(coord(s.b, plane_axis), plane));
            for (int i = 0; i < 2; ++i) {
                const double a = coord(s.a, axes[i]), b = coord(s.b, axes[i]);
                const double lo = extent[2 * i], hi = extent[2 * i + 1];
                // A segment that doesn't move along this axis marks the position of a line. One
                // that does move must reach from edge to edge, so a line cut short fails here.
                if (near(a, b)) {
                    // Rounding to a millionth merges positions that differ only by floating-point
                    // noise. Without it the same line could enter the set twice and upset the
                    // count of seven.
                    across[i].insert(std::round(a * 1e6) / 1e6);
                } else {  // runs across the whole grid
                    QVERIFY2(
                        near(std::min(a, b), lo) && near(std::max(a, b), hi),
                        qPrintable(QStringLiteral("axis %1: %2 .. %3").arg(axes[i]).arg(a).arg(b)));
                }
            }
        }
        // Seven evenly spaced lines each way, from edge to edge.
        for (int i = 0; i < 2; ++i) {
            // The set iterates in ascending order, so at[j] is the j-th line counted from the low
            // edge.
            const std::vector<double> at(across[i].begin(), across[i].end());
            QCOMPARE(at.size(), size_t(7));
            const double lo = extent[2 * i], hi = extent[2 * i + 1];
            // Seven lines leave six gaps: from 0 to 250 they stand at 0, 41.667, 83.333 and so on.
            // The tolerance is wider than in near() because the rounding above can move a position
            // by up to half a millionth.
            for (size_t j = 0; j < 7; ++j)
                QVERIFY2(std::fabs(at[j] - (lo + (hi - lo) * double(j) / 6)) < 1e-6,
                         qPrintable(QString::number(at[j])));
        }
    }

    void tick_labels_data() {
        QTest::addColumn<int>("depth");
        QTest::addColumn<double>("freq_offset");
        QTest::addColumn<double>("amp_min");
        QTest::addColumn<double>("amp_max");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<Points>("positions");

        // Kinds travel through the table as int, and tick_labels() casts each label's kind the
        // same way before comparing.
        const auto freq = int(SceneText::Kind::frequency);
        const auto time = int(SceneText::Kind::time);
        const auto amp = int(SceneText::Kind::amplitude);
        // Sixths of 512 with the fraction dropped: 85.33 becomes 85 and 426.67 becomes 426. The
        // labels are expected at these whole positions, not on the exact grid lines.
        const QList<double> p{0, 85, 170, 256, 341, 426, 512};
        Points freq_at, freq_at_100;
        for (double y : p) {
            // Frequency labels stand 25 beyond the far end of the time axis, so x is 625 for a
            // depth of 600 and 125 for a depth of 100.
            freq_at << QList<double>{625, y, 0};
            freq_at_100 << QList<double>{125, y, 0};
        }
        QTest::newRow("frequency at start values")
            << 600 << 9600.0 << 0.0 << 25.0 << freq
            << QStringList{"-9600", "-6400", "-3200", "0", "3200", "6400", "9600"} << freq_at;
        // The step is 2000 / 6 = 333.33 and the labels round down, not to the nearest: -666.67
        // gives -667, -333.33 gives -334, but 666.67 gives 666. That is why the two halves don't
        // mirror each other.
        QTest::newRow("frequency offset 1000")
            << 600 << 1000.0 << 0.0 << 25.0 << freq
            << QStringList{"-1000", "-667", "-334", "0", "333", "666", "1000"} << freq_at;
        // The time axis has six labels, since zero gets none. They stand at y = 522, ten past the
        // 512 edge.
        QTest::newRow("time at start values")
            << 600 << 9600.0 << 0.0 << 25.0 << time
            << QStringList{"100", "200", "300", "400", "500", "600"}
            << Points{{100, 522, 0}, {200, 522, 0}, {300, 522, 0},
                      {400, 522, 0}, {500, 522, 0}, {600, 522, 0}};
        // A depth that six doesn't divide: 100 / 6 = 16.67 gives 16 and 66.67 gives 66. The text
        // and the x position use the same truncated number.
        QTest::newRow("time depth 100") << 100 << 9600.0 << 0.0 << 25.0 << time
                                        << QStringList{"16", "33", "50", "66", "83", "100"}
                                        << Points{{16, 522, 0}, {33, 522, 0}, {50, 522, 0},
                                                  {66, 522, 0}, {83, 522, 0}, {100, 522, 0}};
        QTest::newRow("frequency depth 100")
            << 100 << 9600.0 << 0.0 << 25.0 << freq
            << QStringList{"-9600", "-6400", "-3200", "0", "3200", "6400", "9600"} << freq_at_100;
        // The height comes from the rounded label, not the exact sixth: 25 / 6 = 4.1667 is shown
        // as 4.17 and placed at 41.7. Whole values keep one decimal, as in "25.0".
        QTest::newRow("amplitude at start values")
            << 600 << 9600.0 << 0.0 << 25.0 << amp
            << QStringList{"0.0", "4.17", "8.33", "12.5", "16.67", "20.83", "25.0"}
            << Points{{0, 522, 0},     {0, 522, 41.7},  {0, 522, 83.3}, {0, 522, 125},
                      {0, 522, 166.7}, {0, 522, 208.3}, {0, 522, 250}};
        // A range across zero must give a plain "0.0" in the middle, with labels below it at
        // negative heights.
        QTest::newRow("amplitude -10..10")
            << 600 << 9600.0 << -10.0 << 10.0 << amp
            << QStringList{"-10.0", "-6.67", "-3.33", "0.0", "3.33", "6.67", "10.0"}
            << Points{{0, 522, -100}, {0, 522, -66.7}, {0, 522, -33.3}, {0, 522, 0},
                      {0, 522, 33.3}, {0, 522, 66.7},  {0, 522, 100}};
    }
    void tick_labels() {
        QFETCH(int, depth);
        QFETCH(double, freq_offset);
        QFETCH(double, amp_min);
        QFETCH(double, amp_max);
        QFETCH(int, kind);
        QFETCH(QStringList, texts);
        QFETCH(Points, positions);

        QStringList got;
        Points at;
        for (const auto& t : ::tick_labels(depth, freq_offset, amp_min, amp_max)) {
            // One call returns the labels of all three axes. Filtering keeps their order, which
            // the comparison below depends on.
            if (int(t.kind) != kind) continue;
            got << t.text;
            at << QList<double>{t.position.x, t.position.y, t.position.z};
        }
        QCOMPARE(got, texts);
        // Checked before the loop, which indexes both lists with the same i.
        QCOMPARE(at.size(), positions.size());
        for (qsizetype i = 0; i < at.size(); ++i)
            for (int a = 0; a < 3; ++a)
                QVERIFY2(
                    std::fabs(at[i][a] - positions[i][a]) < 1e-9,
                    qPrintable(QStringLiteral("label %1 axis %2: %3").arg(i).arg(a).arg(at[i][a])));
    }

    void axis_titles_data() {
        QTest::addColumn<int>("depth");
        QTest::addColumn<double>("amp_min");
        QTest::addColumn<double>("amp_max");
        QTest::addColumn<Points>("positions");
        // Titles stand 75 beyond the edge of the scene and halfway along their axis: 600 + 75 =
        // 675 with 512 / 2 = 256, then 600 / 2 = 300 with 512 + 75 = 587, and half of 250 for the
        // amplitude.
        QTest::newRow("start values")
            << 600 << 0.0 << 25.0 << Points{{675, 256, 0}, {300, 587, 0}, {0, 587, 125}};
        // The amplitude title sits at the middle of the range, ten times (-10 + 10) / 2 = 0, not
        // at half its height.
        QTest::newRow("-10..10, depth 100")
            << 100 << -10.0 << 10.0 << Points{{175, 256, 0}, {50, 587, 0}, {0, 587, 0}};
    }
    void axis_titles() {
        QFETCH(int, depth);
        QFETCH(double, amp_min);
        QFETCH(double, amp_max);
        QFETCH(Points, positions);
        const auto titles = ::axis_titles(depth, amp_min, amp_max);
        // The order is part of the result: frequency, time, amplitude. The call leaves out the
        // last argument, so the default unit is kHz.
        const QStringList expected{"Frequency offset (kHz)", "Time (s)", "Amplitude (dB)"};
        QCOMPARE(qsizetype(titles.size()), expected.size());
        for (size_t i = 0; i < titles.size(); ++i) {
            QCOMPARE(titles[i].text, expected[qsizetype(i)]);
            const ScenePoint& p = titles[i].position;
            QCOMPARE(QList<double>({p.x, p.y, p.z}), positions[qsizetype(i)]);
        }
    }

    void scene_limits_data() {
        QTest::addColumn<double>("freq_offset");
        QTest::addColumn<double>("amp_min");
        QTest::addColumn<double>("amp_max");
        QTest::addColumn<QList<double>>("placed");  // freq_offset, amp_min, amp_max
        QTest::addColumn<bool>("in_bins");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("finite limits stay")
            << 9600.0 << -10.0 << 10.0 << QList<double>{9600, -10, 10} << false;
        // A minimum above the maximum is finite and so passes through unchanged; the two aren't
        // swapped.
        QTest::newRow("crossed limits stay")
            << 9600.0 << 30.0 << 10.0 << QList<double>{9600, 30, 10} << false;
        // When one limit can't be placed, it is put 25 from the other: 5 + 25 = 30 here, and 10 -
        // 25 = -15 in the next two rows.
        QTest::newRow("infinite maximum")
            << 9600.0 << 5.0 << inf << QList<double>{9600, 5, 30} << false;
        QTest::newRow("minimum -inf")
            << 9600.0 << -inf << 10.0 << QList<double>{9600, -15, 10} << false;
        QTest::newRow("nan minimum")
            << 9600.0 << kNaN << 10.0 << QList<double>{9600, -15, 10} << false;
        // With no usable limit to measure from, the range falls back to 0..25.
        QTest::newRow("neither placeable")
            << 9600.0 << -inf << inf << QList<double>{9600, 0, 25} << false;
        // 1e35 is a finite double, yet it is replaced just as an infinity would be: 0 + 25 = 25.
        QTest::newRow("beyond a float")
            << 9600.0 << 0.0 << 1e35 << QList<double>{9600, 0, 25} << false;
        // Without a usable offset the axis counts bins: half of the 1024 bins passed in the test,
        // 512, on each side of the centre.
        QTest::newRow("infinite offset") << inf << 0.0 << 25.0 << QList<double>{512, 0, 25} << true;
        QTest::newRow("nan offset") << kNaN << 0.0 << 25.0 << QList<double>{512, 0, 25} << true;
    }
    void scene_limits() {
        QFETCH(double, freq_offset);
        QFETCH(double, amp_min);
        QFETCH(double, amp_max);
        QFETCH(QList<double>, placed);
        QFETCH(bool, in_bins);
        const SceneLimits s = ::scene_limits(600, 1024, freq_offset, amp_min, amp_max);
        QCOMPARE(s.depth, 600);
        QCOMPARE(QList<double>({s.freq_offset, s.amp_min, s.amp_max}), placed);
        QCOMPARE(s.frequency_in_bins, in_bins);
        // Everything placed from them is finite: no "nan" or "inf" label, no lost centre.
        for (const auto& t : ::tick_labels(s.depth, s.freq_offset, s.amp_min, s.amp_max))
            QVERIFY2(!t.text.contains("nan") && !t.text.contains("inf"), qPrintable(t.text));
        const ScenePoint c = ::camera_centre(s.depth, s.amp_min, s.amp_max);
        QVERIFY(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
        const SceneGrids g = ::scene_grids(s.depth, s.amp_min, s.amp_max);
        for (const GridSpec* grid : {&g.xgrid, &g.ygrid, &g.zgrid})
            for (const auto& seg : ::grid_segments(*grid))
                for (const ScenePoint& p : {seg.a, seg.b})
                    QVERIFY(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        // The frequency title comes first in the list, and its unit must follow the flag, or
        // offsets counted in bins would be labelled as kHz.
        QCOMPARE(::axis_titles(s.depth, s.amp_min, s.amp_max, s.frequency_in_bins).front().text,
                 in_bins ? QStringLiteral("Frequency offset (bins)")
                         : QStringLiteral("Frequency offset (kHz)"));
    }

    void colour_coefficients_start_values() {
        const auto k = ::colour_coefficients(0, 25);
        // Three numbers per channel, red first: slope, offset and exponent. The slopes are 0.01 /
        // 25 = 0.0004 and 1 / 25 = 0.04.
        const std::array<double, 9> expected{0.0004, 0, 0.01, 0.0004, 0, 0.05, 0.04, 0, 1};
        for (size_t i = 0; i < 9; ++i) QVERIFY(near(k.c[i], expected[i]));
    }

    // Values worked out by hand from the channel formula.
    void height_colour_data() {
        QTest::addColumn<double>("amp_min");
        QTest::addColumn<double>("amp_max");
        QTest::addColumn<double>("height");
        QTest::addColumn<QList<double>>("rgb");
        // Red is (0.0004 * 3) ^ 0.01 = 0.934957, green the same base ^ 0.05 = 0.714429, and blue
        // 0.04 * 3 = 0.12.
        QTest::newRow("3 of 0..25")
            << 0.0 << 25.0 << 3.0 << QList<double>{0.934957, 0.714429, 0.12};
        QTest::newRow("12.5 of 0..25")
            << 0.0 << 25.0 << 12.5 << QList<double>{0.948396, 0.767270, 0.5};
        // Blue would be 0.04 * 30 = 1.2 and is held at 1.
        QTest::newRow("above amp_max clamps blue")
            << 0.0 << 25.0 << 30.0 << QList<double>{0.956735, 0.801602, 1.0};
        QTest::newRow("zero base") << 0.0 << 25.0 << 0.0 << QList<double>{0, 0, 0};
        // A negative number raised to a fractional power is NaN in pow(), so black is expected in
        // place of a NaN channel.
        QTest::newRow("negative base under a power")
            << 0.0 << 25.0 << -2.0 << QList<double>{0, 0, 0};
        QTest::newRow("negative level of -10..10")
            << -10.0 << 10.0 << -5.0 << QList<double>{0, 0, 0.5};
        QTest::newRow("NaN level") << 0.0 << 25.0 << kNaN << QList<double>{0, 0, 0};
        QTest::newRow("amp_max 0") << -10.0 << 0.0 << 5.0 << QList<double>{0, 0, 0};
    }
    void height_colour() {
        QFETCH(double, amp_min);
        QFETCH(double, amp_max);
        QFETCH(double, height);
        QFETCH(QList<double>, rgb);
        const auto c = ::height_colour(::colour_coefficients(amp_min, amp_max), height);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(std::fabs(c[size_t(i)] - rgb[i]) < 1e-5,
                     qPrintable(QStringLiteral("channel %1: %2").arg(i).arg(c[size_t(i)])));
    }

    void decimation_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("samples");
        QTest::newRow("600 rows into 800 px") << 600 << 800 << 1 << 600;
        // 4000 / 800 = 5. Rows 0, 5 ... 3995 make 800 samples, and the last row, 3999, is added to
        // them, so the count may exceed the limit by one.
        QTest::newRow("4000 rows into 800 px") << 4000 << 800 << 5 << 801;
        QTest::newRow("1024 bins into 700 px") << 1024 << 700 << 2 << 513;
        QTest::newRow("one row") << 1 << 800 << 1 << 1;
        // 10 / 3 rounds up to 4, giving 0, 4, 8 and then 9: the last gap is shorter than the step.
        QTest::newRow("uneven tail") << 10 << 3 << 4 << 4;
    }
    void decimation() {
        QFETCH(int, count);
        QFETCH(int, limit);
        QFETCH(int, step);
        QFETCH(int, samples);
        QCOMPARE(sample_step(count, limit), step);
        const auto at = sample_positions(count, step);
        QCOMPARE(int(at.size()), samples);
        // Both ends must be sampled, or the drawn picture would stop short of the data.
        QCOMPARE(at.front(), 0);
        QCOMPARE(at.back(), count - 1);
        // Strictly rising positions rule out a repeated last sample when the step already lands on
        // it, as with a step of 1.
        for (size_t i = 1; i < at.size(); ++i)
            QVERIFY(at[i] > at[i - 1] && at[i] - at[i - 1] <= step);
    }

    void heights_of_levels() {
        QCOMPARE(MeshPool::height(2.5), 2.5f);
        // -1e300 overflows a float, but 1e38 still fits in one and must become a hole too, so the
        // cut lies inside the float range.
        for (double bad : {kNaN, std::numeric_limits<double>::infinity(), -1e300, 1e38})
            QCOMPARE(MeshPool::height(bad), MeshPool::hole);
    }
};

// No application object is created, so tests added here must keep to plain computation; widgets
// would need QTEST_MAIN.
QTEST_APPLESS_MAIN(TestSceneGeometry)
#include "test_scene_geometry.moc"
