// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "common/viewer_parameters.h"
#include "history/waterfall_buffer.h"
#include "sources/test_generator.h"
#include "views/scales/color_maps.h"
#include "views/trace/spectrum_trace.h"
#include "views/waterfall/waterfall_image.h"
#include "views/waterfall/waterfall_plot.h"
#include "support/view_params.h"

namespace {
// Levels as the plot reports them: low first, not put in order.
QCPRange levels(double low, double high) {
    // The two-argument QCPRange constructor swaps its ends into ascending order, so the members
    // are set one by one: levels(20.5, 0.5) keeps lower at 20.5. Crossed expectations need this
    // helper; QCPRange(20.5, 0.5) would compare as 0.5 ... 20.5.
    QCPRange r;
    r.lower = low;
    r.upper = high;
    return r;
}

// The name must be one that color_maps knows, since the result of gradient() is dereferenced
// without a test. The table has 256 entries, so with levels 0 ... 255 a cell's value is also its
// index.
QVector<QRgb> lut_of(const QString& name) {
    return color_maps::lookup_table(*color_maps::gradient(name));
}

// The pixel at the centre of cell (row, col) in a rendering of the plot.
QRgb cell_pixel(WaterfallPlot& plot, const QImage& img, int row, int col) {
    // Column 0 starts at image_x_offset(), which is minus half the bins, and half a cell more
    // gives its centre. With 8 bins, column 0 has its centre at -4 + 0 + 0.5 = -3.5. Rows start at
    // 0, so row 0 has its centre at 0.5.
    const double x = plot.image_x_offset() + col + 0.5;
    const QPoint at(int(std::lround(plot.xAxis->coordToPixel(x))),
                    int(std::lround(plot.yAxis->coordToPixel(row + 0.5))));
    // The alpha byte is forced to opaque so that the result compares equal to qRgb() and to table
    // colours whatever alpha the picture's format carries.
    return img.pixel(at) | 0xff000000u;
}

// The fixed size makes pixel positions repeatable. The replot lays the axes out for that size,
// which coordToPixel() needs before a test turns coordinates into pixels. A failed QVERIFY in here
// marks the test as failed but returns only from this helper, so the calling test runs on.
void show(WaterfallPlot& plot) {
    plot.resize(800, 500);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    plot.replot();
}

// Every cell's pixel is the table colour of its value (levels 0 ... 255 make
// the value the table index), or the dark background for a cell without one;
// in an export, or on screen.
void expect_cells(WaterfallPlot& plot, const WaterfallBuffer& h, const QVector<QRgb>& lut,
                  bool screen = false) {
    // grab() goes through the widget's own painting and so sees what the screen gets, while
    // render_to_image() is the export. The same cell positions serve for both, as both pictures
    // have the widget's layout.
    const QImage img = screen ? plot.grab().toImage() : plot.render_to_image();
    for (int r = 0; r < h.depth(); ++r)
        for (int c = 0; c < h.bins(); ++c) {
            const double v = h.at(r, c);
            // NaN is sorted out before the conversion, because int(NaN) is undefined. Other values
            // must lie in 0 ... 255, and fractions are cut off, so callers use whole numbers.
            const QRgb want = std::isnan(v) ? qRgb(0, 0, 0) : lut[int(v)];
            // QFAIL stops at the first wrong cell but leaves only this helper. A caller that goes
            // on in a loop has to ask QTest::currentTestFailed() itself.
            if (cell_pixel(plot, img, r, c) != want)
                QFAIL(qPrintable(QStringLiteral("cell %1,%2 (value %3) has the wrong colour")
                                     .arg(r)
                                     .arg(c)
                                     .arg(v)));
        }
}
}  // namespace

// Each test builds its own plot, and the class has no fields, so nothing carries over except the
// process-wide antialiasing switch that the last test leaves off. The usual path is setup_page(),
// bar levels, show(), rows into a WaterfallBuffer, update_image(), attach_colorbar(), then a look
// at the pixels. The order of the last calls matters: update_image() puts the image on the data's
// own levels, and attach_colorbar() puts it back on the bar's.
class TestWaterfallPlot : public QObject {
    Q_OBJECT
  private slots:
    void placement_and_axes_data() {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("bins");
        QTest::addColumn<int>("depth");
        QTest::addColumn<double>("offset");
        QTest::addColumn<QString>("x_label");
        QTest::addColumn<double>("x_prefix");
        QTest::addColumn<QString>("y_label");
        QTest::addColumn<double>("y_prefix");
        // The offset is in kHz and is half the width of the axis: 9600 kHz puts the edge at 9.6e6
        // Hz, hence the prefix 1e6. The period is in ms, so 600 rows of 1000 ms end at 600 s and
        // need no prefix.
        QTest::newRow("start values") << 1000 << 1024 << 600 << 9600.0 << "Frequency Offset (MHz)"
                                      << 1e6 << "Time (s)" << 1.0;
        QTest::newRow("N 2048, D 300, 500 ms")
            << 500 << 2048 << 300 << 9600.0 << "Frequency Offset (MHz)" << 1e6 << "Time (s)" << 1.0;
        // Small ends of both axes: the edge lies at 4000 Hz, shown in kHz, and 50 rows of 10 ms
        // end at 0.5 s, shown as 500 ms.
        QTest::newRow("4 kHz band, 10 ms rows")
            << 10 << 1024 << 50 << 4.0 << "Frequency Offset (kHz)" << 1e3 << "Time (ms)" << 1e-3;
        // 1000 rows of 20 s end at 20000 s, which is read as 20 ks.
        QTest::newRow("long history") << 20000 << 64 << 1000 << 9600.0 << "Frequency Offset (MHz)"
                                      << 1e6 << "Time (ks)" << 1e3;
    }

    void placement_and_axes() {
        QFETCH(int, period);
        QFETCH(int, bins);
        QFETCH(int, depth);
        QFETCH(double, offset);
        QFETCH(QString, x_label);
        QFETCH(double, x_prefix);
        QFETCH(QString, y_label);
        QFETCH(double, y_prefix);
        WaterfallPlot plot;
        plot.setup_page(ViewerParameters{}, QStringLiteral("viridis"));
        show(plot);
        // The page was set up with the default parameters and shown before these are applied, so
        // in the rows that differ from the defaults the values checked below must come from
        // configure().
        const ViewerParameters p = plot_params(period, bins, depth, offset);
        plot.clear_items();
        plot.configure(p);
        plot.replot();

        // Half the bins lie on each side of zero, so zero offset falls on the edge between the two
        // middle columns. The y axis is reversed to put row 0, the newest, at the top.
        QCOMPARE(plot.image_x_offset(), -bins / 2.0);
        QCOMPARE(plot.x_range(), QCPRange(-bins / 2.0, bins / 2.0));
        QCOMPARE(plot.y_range(), QCPRange(0, depth));
        QVERIFY(plot.yAxis->rangeReversed());
        QCOMPARE(plot.x_label(), x_label);
        QCOMPARE(plot.y_label(), y_label);
        // Hertz per bin: the axis spans twice the offset, and the factor 1000 turns kHz into Hz.
        // For the start values this is 2 * 9600 / 1024 * 1000 = 18750. The y scale below is
        // seconds per row.
        QCOMPARE(plot.x_tick_scale(), 2 * offset / bins * 1000);
        QCOMPARE(plot.y_tick_scale(), period / 1000.0);
        // Each tick label reads the tick's coordinate in the prefixed unit.
        for (auto [axis, scale, prefix] : {std::tuple{plot.xAxis, plot.x_tick_scale(), x_prefix},
                                           std::tuple{plot.yAxis, plot.y_tick_scale(), y_prefix}}) {
            const auto ticks = axis->tickVector();
            const auto labels = axis->tickVectorLabels();
            QVERIFY(ticks.size() >= 3);
            for (int i = 0; i < ticks.size(); ++i) {
                // Ticks are kept in bins or rows and only their labels are converted. A tick at
                // bin 106.67 times 18750 Hz is 2e6 Hz, and divided by the prefix 1e6 it must read
                // 2.
                const double shown = ticks[i] * scale / prefix;
                // The relative part of the tolerance covers large labels; the absolute part is
                // needed for a tick at or near zero, where the relative part vanishes.
                QVERIFY2(std::fabs(labels[i].toDouble() - shown) <= 1e-9 * std::fabs(shown) + 1e-9,
                         qPrintable(labels[i]));
            }
        }
        QCOMPARE(plot.colorbar_levels(), QCPRange(0, 25));
    }

    // A frequency offset the axis cannot place in hertz (the dialog lets "inf"
    // through, the settings file anything) gives a frequency axis in bins.
    void unplaceable_offset_counts_bins_data() {
        QTest::addColumn<double>("offset");
        QTest::newRow("inf") << std::numeric_limits<double>::infinity();
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("zero") << 0.0;
        // The offset itself is finite here, but in hertz it is 1e306 * 1000 = 1e309, above the
        // largest double of about 1.8e308. A check for finiteness has to look at the converted
        // edge, not at the parameter.
        QTest::newRow("overflows at the edge") << 1e306;
    }
    void unplaceable_offset_counts_bins() {
        QFETCH(double, offset);
        WaterfallPlot plot;
        plot.setup_page(ViewerParameters{}, QStringLiteral("viridis"));
        show(plot);
        plot.clear_items();
        plot.configure(plot_params(1000, 1024, 600, offset));
        plot.replot();
        QCOMPARE(plot.x_label(), QStringLiteral("Frequency Offset (bins)"));
        const auto ticks = plot.xAxis->tickVector();
        const auto labels = plot.xAxis->tickVectorLabels();
        QVERIFY(ticks.size() >= 3);
        for (int i = 0; i < ticks.size(); ++i) {
            bool number = false;
            // In bins the scale is 1, so each label must read exactly its own tick position.
            QCOMPARE(labels[i].toDouble(&number), ticks[i]);
            QVERIFY2(number, qPrintable(labels[i]));
        }
        // The time axis does not depend on the offset, so it keeps its unit: 600 rows of one
        // second.
        QCOMPARE(plot.y_label(), QStringLiteral("Time (s)"));
    }

    void start_axis_reads_minus_to_plus_9_6_mhz() {
        WaterfallPlot plot;
        plot.setup_page(ViewerParameters{}, QStringLiteral("viridis"));
        show(plot);
        // Bin -512 times 18750 Hz per bin gives -9.6e6 Hz.
        QCOMPARE(plot.x_range().lower * plot.x_tick_scale(), -9.6e6);
        QCOMPARE(plot.x_range().upper * plot.x_tick_scale(), 9.6e6);
        QCOMPARE(plot.y_range().upper * plot.y_tick_scale(), 600.0);
        const auto labels = plot.xAxis->tickVectorLabels();
        QVERIFY(labels.contains("0"));
        // A label every 100 to 150 pixels, whatever the width.
        for (int width : {500, 800, 1600}) {
            plot.resize(width, 500);
            plot.replot();
            plot.replot();  // the second pass takes the new length
            const auto ticks = plot.xAxis->tickVector();
            QVERIFY(ticks.size() >= 2);
            // The distance is taken in pixels between neighbouring ticks, so it holds whatever
            // step in bins the axis chose for this width.
            const double spacing =
                plot.xAxis->coordToPixel(ticks[1]) - plot.xAxis->coordToPixel(ticks[0]);
            QVERIFY2(spacing >= 100 && spacing <= 150, qPrintable(QString::number(spacing)));
        }
    }

    // Two pairs of levels are followed here: the bar's, which change only when set or configured,
    // and the image's, which switch between the data's range and the bar's depending on the last
    // call.
    void level_rules() {
        WaterfallPlot plot;
        plot.setup_page(ViewerParameters{}, QStringLiteral("viridis"));
        WaterfallBuffer h(4, 8);
        h.push_row(std::vector<double>{-0.2, 1, NAN, 2.04, 1, 1, 1, 1});
        h.push_row(std::vector<double>{0.5, NAN, NAN, 1, 1, 1, 1, 1});

        // Without the bar attached the image takes the smallest and largest value of the whole
        // history, -0.2 and 2.04, both from the older row. NaN cells do not count, and the bar
        // keeps its 0 ... 25.
        plot.update_image(h);
        QCOMPARE(plot.image_levels(), QCPRange(-0.2, 2.04));
        QCOMPARE(plot.colorbar_levels(), QCPRange(0, 25));
        plot.attach_colorbar();
        QCOMPARE(plot.image_levels(), QCPRange(0, 25));
        // Attaching does not last: the next update goes back to the data's range. That is why the
        // other tests call attach_colorbar() after each update_image() when they need fixed
        // levels.
        plot.update_image(h);
        QCOMPARE(plot.image_levels(), QCPRange(-0.2, 2.04));
        // Setting the bar's levels reaches the image at once, with no attach_colorbar() in
        // between.
        plot.set_colorbar_levels(3, 9);
        QCOMPARE(plot.image_levels(), QCPRange(3, 9));
        plot.update_image(h);
        // The update just before put the image on -0.2 ... 2.04, so finding 3 ... 9 afterwards
        // shows that a change of map also applies the bar's levels.
        plot.set_colormap(QStringLiteral("magma"));
        QCOMPARE(plot.image_levels(), QCPRange(3, 9));
        plot.update_image(h);
        // Configuring discards the 3 ... 9 set by hand, for the bar as well as for the image.
        plot.configure(plot_params(1000, 8, 4, 9600));  // levels back to amp_min ... amp_max
        QCOMPARE(plot.image_levels(), QCPRange(0, 25));
        QCOMPARE(plot.colorbar_levels(), QCPRange(0, 25));
    }

    // Infinite cells (a loaded file may hold "inf") do not stretch the data
    // levels; they are drawn in the colour of the map's end they lie beyond.
    void infinite_cells_at_the_map_ends() {
        WaterfallPlot plot;
        plot.setup_page(plot_params(1000, 4, 2, 9600), QStringLiteral("viridis"));
        show(plot);
        WaterfallBuffer h(2, 4);
        for (int r = 0; r < 2; ++r) h.push_row(std::vector<double>{10, 30, INFINITY, -INFINITY});
        // No attach_colorbar() follows, because the data's own levels are under test: 10 is the
        // low end and takes the first colour, 30 the high end and takes the last. Counting an
        // infinity in would leave no finite span to place 10 and 30 in.
        plot.update_image(h);
        QCOMPARE(plot.image_levels(), QCPRange(10, 30));
        const auto lut = lut_of("viridis");
        const QImage img = plot.render_to_image();
        for (int r = 0; r < 2; ++r) {
            QCOMPARE(cell_pixel(plot, img, r, 0), lut.first());
            QCOMPARE(cell_pixel(plot, img, r, 1), lut.last());
            QCOMPARE(cell_pixel(plot, img, r, 2), lut.last());
            QCOMPARE(cell_pixel(plot, img, r, 3), lut.first());
        }
    }

    void colorbar_drag_data() {
        QTest::addColumn<QCPRange>("start");  // (low, high) levels
        QTest::addColumn<bool>("upper_end");
        QTest::addColumn<double>("steps");  // dB, up is positive
        QTest::addColumn<QCPRange>("expected");
        // Both starts span 20 dB, which the pixel arithmetic of the test relies on. Levels move in
        // whole dB from where they stand, so the .5 has to survive each drag: 20.5 up by 3 gives
        // 23.5.
        const QCPRange normal(0.5, 20.5), crossed = levels(20.5, 0.5);
        QTest::newRow("high end up 3 dB") << normal << true << 3.0 << QCPRange(0.5, 23.5);
        QTest::newRow("high end down 4 dB") << normal << true << -4.0 << QCPRange(0.5, 16.5);
        QTest::newRow("low end down 2 dB, below any bound")
            << normal << false << -2.0 << QCPRange(-1.5, 20.5);
        QTest::newRow("low end up 5 dB") << normal << false << 5.0 << QCPRange(5.5, 20.5);
        // The ends keep 1 dB apart: 0.5 + 40 would pass the other end at 20.5, so the low end is
        // held at 19.5.
        QTest::newRow("low end stops short of the high end")
            << normal << false << 40.0 << QCPRange(19.5, 20.5);
        QTest::newRow("high end stops short of the low end")
            << normal << true << -40.0 << QCPRange(0.5, 1.5);
        // Crossed levels: the upper end shows the low level, and moves it.
        QTest::newRow("crossed, upper end up 1 dB") << crossed << true << 1.0 << levels(21.5, 0.5);
        QTest::newRow("crossed, upper end down 3 dB")
            << crossed << true << -3.0 << levels(17.5, 0.5);
        QTest::newRow("crossed, lower end down 2 dB")
            << crossed << false << -2.0 << levels(20.5, -1.5);
        // The gap of 1 dB is kept in crossed order too. The upper end holds the low level, and
        // 20.5 - 40 is stopped at 0.5 + 1 = 1.5, so the levels stay crossed rather than changing
        // places.
        QTest::newRow("crossed, upper end stops short of the lower end")
            << crossed << true << -40.0 << levels(1.5, 0.5);
        QTest::newRow("crossed, lower end stops short of the upper end")
            << crossed << false << 40.0 << levels(20.5, 19.5);
    }

    void colorbar_drag() {
        QFETCH(QCPRange, start);
        QFETCH(bool, upper_end);
        QFETCH(double, steps);
        QFETCH(QCPRange, expected);
        WaterfallPlot plot;
        plot.setup_page(ViewerParameters{}, QStringLiteral("viridis"));
        plot.set_colorbar_levels(start.lower, start.upper);
        show(plot);
        WaterfallBuffer h(4, 8);
        h.push_row(std::vector<double>(8, 3.0));
        plot.update_image(h);
        // The image starts on the data's levels, 3 and 3, which no drag is expected to give.
        // Finding the bar's levels on it later therefore proves that the drag passed them on.
        QCOMPARE(plot.image_levels(), QCPRange(3, 3));

        const QRect strip = plot.colorbar_strip_rect();
        // Pixels for one dB, as the strip's height stands for 20 dB.
        const double px_per_db = strip.height() / 20.0;
        // The press lands a quarter of the strip's height in from an end, clearly nearer to that
        // end than to the other, so it takes hold of the wanted level.
        const QPoint from(strip.center().x(), upper_end ? strip.top() + strip.height() / 4
                                                        : strip.bottom() - strip.height() / 4);
        // A little less than the whole steps still rounds to them.
        const QPoint to =
            from -
            QPoint(0, int(std::lround(steps * px_per_db - (steps > 0 ? 0.3 : -0.3) * px_per_db)));
        // Pixel rows count downwards, so a rise in level is a smaller y. For 3 dB up the pointer
        // travels 2.7 dB worth of pixels, for 4 dB down 3.7, and both must round to the whole
        // step.
        QTest::mousePress(&plot, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(&plot, to);
        // Applied to the image while dragging.
        QCOMPARE(plot.colorbar_levels(), expected);
        QCOMPARE(plot.image_levels(), expected);
        QTest::mouseRelease(&plot, Qt::LeftButton, Qt::NoModifier, to);
        QCOMPARE(plot.colorbar_levels(), expected);
        // The drawn bar holds its range in ascending order: crossed levels of 17.5 and 0.5 appear
        // there as 0.5 ... 17.5, which the ordering QCPRange constructor gives here. Only
        // colorbar_levels() tells that they are crossed.
        QCOMPARE(plot.colorbar()->dataRange(), QCPRange(expected.lower, expected.upper));
    }

    // Wherever the bar shows a value, its colour is the one the image gives
    // a cell of that value, the levels crossed or not.
    void colorbar_and_image_agree_data() {
        QTest::addColumn<QCPRange>("levels");
        QTest::newRow("normal") << QCPRange(0, 20);
        QTest::newRow("crossed") << levels(20, 0);
    }
    void colorbar_and_image_agree() {
        // Inside this test the fetched range hides the helper function of the same name.
        QFETCH(QCPRange, levels);
        WaterfallPlot plot;
        plot.setup_page(plot_params(1000, 4, 2, 9600), QStringLiteral("viridis"));
        plot.set_colorbar_levels(levels.lower, levels.upper);
        // The setter must not put crossed levels in order, or both data rows would test the same
        // case.
        QCOMPARE(plot.colorbar_levels(), levels);
        show(plot);
        const std::vector<double> values{3, 8, 12, 17};
        WaterfallBuffer h(2, 4);
        h.push_row(values);
        h.push_row(values);
        plot.update_image(h);
        // Puts the image on the bar's 0 and 20; on the data's levels, 3 ... 17, cell and bar
        // colours could not agree.
        plot.attach_colorbar();
        const QImage img = plot.render_to_image();
        const QRect strip = plot.colorbar_strip_rect();
        for (int c = 0; c < 4; ++c) {
            const QColor cell = QColor(cell_pixel(plot, img, 0, c));
            const int y =
                int(std::lround(plot.colorbar()->axis()->coordToPixel(values[size_t(c)])));
            const QColor bar = img.pixelColor(strip.center().x(), y);
            // The bar is read at a whole pixel row, whose value differs slightly from the cell's,
            // so the colours may be some table entries apart. A tolerance of 8 per channel allows
            // for that.
            QVERIFY2(std::abs(cell.red() - bar.red()) <= 8 &&
                         std::abs(cell.green() - bar.green()) <= 8 &&
                         std::abs(cell.blue() - bar.blue()) <= 8,
                     qPrintable(QStringLiteral("value %1: cell %2, bar %3")
                                    .arg(values[size_t(c)])
                                    .arg(cell.name(), bar.name())));
        }
    }

    void colormap_switch_recolours_image_and_bar() {
        WaterfallPlot plot;
        plot.setup_page(ViewerParameters{}, QStringLiteral("viridis"));
        const ViewerParameters p = plot_params(1000, 8, 4, 9600);
        plot.configure(p);
        plot.set_colorbar_levels(0, 255);
        show(plot);
        WaterfallBuffer h(4, 8);
        for (int r = 0; r < 4; ++r) {
            std::vector<double> row(8);
            // The values run from 0 to 3 * 64 + 7 * 8 = 248 in steps of 8, so the cells sample the
            // table over nearly its whole length and no two share a value.
            for (int c = 0; c < 8; ++c) row[size_t(c)] = r * 64 + c * 8;
            h.push_row(row);
        }
        plot.update_image(h);
        plot.attach_colorbar();
        expect_cells(plot, h, lut_of("viridis"));

        const QRect strip = plot.colorbar_strip_rect();
        const QPoint bar_top(strip.center().x(), strip.top() + 2);
        // Reference colour two pixels inside the bar's top, taken before the maps change, to show
        // later that the bar was redrawn and not just the image.
        const QRgb viridis_top = plot.render_to_image().pixel(bar_top);
        for (const QString& name :
             {QStringLiteral("inferno"), QStringLiteral("turbo"), QStringLiteral("jet")}) {
            plot.set_colormap(name);
            QCOMPARE(plot.colormap_name(), name);
            // No update_image() comes after the switch, so the plot has to recolour the rows it
            // already holds.
            expect_cells(plot, h, lut_of(name));
            plot.replot();
            QVERIFY(plot.render_to_image().pixel(bar_top) != viridis_top);
        }
        // An unknown name is ignored, and the map set last in the loop stays.
        plot.set_colormap(QStringLiteral("no such map"));
        QCOMPARE(plot.colormap_name(), QStringLiteral("jet"));
    }

    void colormap_names_offered() {
        QStringList names = WaterfallPlot::colormap_names();
        QCOMPARE(names.first(), QStringLiteral("viridis"));
        for (const char* n : {"inferno", "magma", "plasma", "cividis", "turbo", "grayscale", "jet"})
            QVERIFY2(names.contains(QLatin1String(n)), n);
        // removeDuplicates() returns how many entries it took out, so 0 means that the names were
        // unique and the list is unchanged.
        QCOMPARE(names.removeDuplicates(), 0);
        for (const QString& n : names) {
            const auto lut = lut_of(n);
            QCOMPARE(lut.size(), 256);
            // Fails for a table that is one colour throughout, where all 256 entries would equal
            // the first.
            QVERIFY2(lut.count(lut.first()) < 256, qPrintable(n));
        }
        // The published table's ends.
        QCOMPARE(lut_of("viridis").first(), qRgb(0x44, 0x01, 0x54));
        QCOMPARE(lut_of("viridis").last(), qRgb(0xfd, 0xe7, 0x25));
    }

    void image_follows_the_ring() {
        WaterfallPlot plot;
        plot.setup_page(plot_params(1000, 8, 4, 9600), QStringLiteral("viridis"));
        plot.set_colorbar_levels(0, 255);
        show(plot);
        const auto lut = lut_of("viridis");
        WaterfallBuffer h(4, 8);
        for (int k = 0; k < 9; ++k) {  // more than twice round the ring
            std::vector<double> row(8);
            for (int c = 0; c < 8; ++c) row[size_t(c)] = k * 8 + c;
            // The gap moves one column to the right with each row and returns to column 0 at k =
            // 8. The empty cells form a diagonal, so a row drawn in the wrong place shows up.
            row[size_t(k % 8)] = NAN;
            h.push_row(row);
            plot.update_image(h);
            plot.attach_colorbar();
            expect_cells(plot, h, lut);
            // expect_cells() returns here even after a failure; without this the later pushes
            // would be tested on a broken picture.
            if (QTest::currentTestFailed()) return;
            // Levels unchanged: only the new row was coloured (all of them on the first draw).
            QCOMPARE(plot.image()->rows_coloured_last(), k == 0 ? 4 : 1);
        }
    }

    void rows_pushed_between_redraws_match_a_fresh_image_data() {
        QTest::addColumn<int>("bins");
        QTest::newRow("cells wider than pixels") << 64;
        QTest::newRow("several bins a pixel") << 4096;
    }

    void rows_pushed_between_redraws_match_a_fresh_image() {
        // Test-source path: data levels, then the bar's, after every few rows.
        QFETCH(int, bins);
        const ViewerParameters p = plot_params(1000, bins, 50, 9600);
        WaterfallPlot live, fresh;
        for (WaterfallPlot* plot : {&live, &fresh}) {
            plot->setup_page(p, QStringLiteral("plasma"));
            plot->resize(640, 400);
            plot->replot();
        }
        TestGenerator gen(11);
        WaterfallBuffer h(50, bins);
        std::vector<double> row(static_cast<size_t>(bins));
        // 130 rows go round the 50-row ring more than twice, so updates also fall on places where
        // the new rows straddle its end.
        for (int i = 0; i < 130; ++i) {
            gen.make_row(row, 0, 25);
            h.push_row(row);
            // The live plot sees the history only after each third push and must take over three
            // new rows at once. The picture is rendered each time, so older rows are really reused
            // from earlier drawings.
            if (i % 3 == 0) {
                live.update_image(h);
                live.attach_colorbar();
                (void)live.render_to_image();
            }
        }
        // The loop's last update came at i = 129, a multiple of 3, so no row is new here; a
        // repeated update must leave the picture as it was.
        live.update_image(h);
        live.attach_colorbar();
        fresh.update_image(h);
        fresh.attach_colorbar();
        // The fresh plot colours all its rows in one go. Comparing whole pictures finds any stale
        // or shifted row in the live one, and also differences in the axes and the bar.
        QCOMPARE(live.render_to_image(), fresh.render_to_image());
    }

    void wide_history_keeps_its_columns_in_place() {
        // 4096 bins in a few hundred pixels; blocks of 64 columns share a value.
        WaterfallPlot plot;
        plot.setup_page(plot_params(1000, 4096, 6, 9600), QStringLiteral("viridis"));
        plot.set_colorbar_levels(0, 255);
        show(plot);
        const auto lut = lut_of("viridis");
        WaterfallBuffer h(6, 4096);
        std::vector<double> row(4096);
        for (int k = 0; k < 8; ++k) {
            // Neighbouring blocks differ by 4 and successive rows by 16, wrapping at 256: block 63
            // at k = 1 gives 252 + 16 = 268, so 12. A picture shifted by one block or one row
            // therefore has other colours.
            for (int c = 0; c < 4096; ++c) row[size_t(c)] = ((c / 64) * 4 + k * 16) % 256;
            h.push_row(row);
            plot.update_image(h);
            plot.attach_colorbar();
            const QImage img = plot.render_to_image();
            for (int r = 0; r < 6; ++r)
                for (int b = 0; b < 64; ++b) {
                    // The block's middle column is looked at. A block of 64 columns covers several
                    // pixels, so whichever column the thinning picks for that pixel belongs to the
                    // same block.
                    const double v = h.at(r, b * 64 + 32);
                    const QRgb want = std::isnan(v) ? qRgb(0, 0, 0) : lut[int(v)];
                    QVERIFY2(
                        cell_pixel(plot, img, r, b * 64 + 32) == want,
                        qPrintable(QStringLiteral("push %1 row %2 block %3").arg(k).arg(r).arg(b)));
                }
        }
    }

    // The screen shows the image from a copy drawn without a painter; it
    // must show the same cells as an export, wrapped ring and thinned
    // columns included.
    void screen_shows_the_cells_data() {
        QTest::addColumn<int>("bins");
        QTest::addColumn<int>("pushes");
        QTest::newRow("cells wider than pixels") << 8 << 6;
        // 17 pushes go twice round the six rows and five further, so the newest row does not stand
        // at the ring's start.
        QTest::newRow("ring wrapped") << 8 << 17;
        QTest::newRow("several bins a pixel") << 4096 << 9;
    }
    void screen_shows_the_cells() {
        QFETCH(int, bins);
        QFETCH(int, pushes);
        WaterfallPlot plot;
        plot.setup_page(plot_params(1000, bins, 6, 9600), QStringLiteral("viridis"));
        plot.set_colorbar_levels(0, 255);
        show(plot);
        WaterfallBuffer h(6, bins);
        std::vector<double> row(static_cast<size_t>(bins));
        for (int k = 0; k < pushes; ++k) {
            for (int c = 0; c < bins; ++c) row[size_t(c)] = ((c * 64 / bins) * 4 + k * 16) % 256;
            // Column 1 is written afresh for the next row, so only the row of k = 2 has a gap. It
            // is still held after 6 pushes, but after 9 or 17 it has been overwritten. The thinned
            // check below can therefore use values as indices without testing for NaN.
            if (k == 2) row[1] = NAN;
            h.push_row(row);
        }
        plot.update_image(h);
        plot.attach_colorbar();
        // Repaints are put off and merged, so the pending one is brought to an end before the
        // widget is grabbed.
        plot.flush_repaints();
        if (bins <= 8) {
            expect_cells(plot, h, lut_of("viridis"), true);
            return;
        }
        // Thinned: blocks of 64 columns share a value; look at block centres.
        const QImage img = plot.grab().toImage();
        const auto lut = lut_of("viridis");
        for (int r = 0; r < 6; ++r)
            for (int b = 0; b < 64; ++b)
                QVERIFY2(cell_pixel(plot, img, r, b * 64 + 32) == lut[int(h.at(r, b * 64 + 32))],
                         qPrintable(QStringLiteral("row %1 block %2").arg(r).arg(b)));
    }

    void histories_without_spread() {
        WaterfallPlot plot;
        plot.setup_page(plot_params(1000, 8, 4, 9600), QStringLiteral("viridis"));
        show(plot);
        plot.set_colorbar_levels(2, 7);
        // With no value to fit to, the image keeps the levels it had, here the bar's 2 ... 7.
        plot.update_image(WaterfallBuffer(4, 8));  // no value at all
        QCOMPARE(plot.image_levels(), QCPRange(2, 7));
        const QImage empty = plot.render_to_image();
        QCOMPARE(cell_pixel(plot, empty, 1, 1), qRgb(0, 0, 0));

        WaterfallBuffer h(4, 8);
        for (int r = 0; r < 4; ++r) h.push_row(std::vector<double>(8, 5.0));
        plot.update_image(h);
        QCOMPARE(plot.image_levels(), QCPRange(5, 5));
        const QImage flat = plot.render_to_image();
        // With equal levels there is no span to divide by; a value on the low level gets the first
        // colour of the map.
        QCOMPARE(cell_pixel(plot, flat, 2, 3), lut_of("viridis").first());

        plot.set_colorbar_levels(5, 5);
        QCOMPARE(plot.image_levels(), QCPRange(5, 5));
        (void)plot.render_to_image();
        plot.update_image(WaterfallBuffer());  // no cells at all
        (void)plot.render_to_image();
    }

    void view_limits_hold_data() {
        QTest::addColumn<bool>("cropped");
        QTest::newRow("whole history") << false;
        QTest::newRow("cropped") << true;
    }

    void view_limits_hold() {
        QFETCH(bool, cropped);
        WaterfallPlot plot;
        plot.setup_page(ViewerParameters{}, QStringLiteral("viridis"));
        show(plot);
        // The crop narrows the limits as well as the view: x1 becomes 256 instead of half of 1024
        // bins, and the view fills the new limits.
        if (cropped) plot.set_view_box(-256, 256, 0, 300);
        const ViewBox lim = plot.view_limits();
        QCOMPARE(lim.x1, cropped ? 256.0 : 512.0);
        QCOMPARE(plot.x_range(), QCPRange(lim.x0, lim.x1));
        QCOMPARE(plot.y_range(), QCPRange(lim.y0, lim.y1));

        plot.xAxis->setRange(-5000, 5000);
        QCOMPARE(plot.x_range(), QCPRange(lim.x0, lim.x1));
        // The range is shifted, not cut: uncropped, 462 ... 562 becomes 412 ... 512 and keeps its
        // width of 100. The y range below moves likewise from -30 ... 20 to 0 ... 50.
        plot.xAxis->setRange(lim.x1 - 50, lim.x1 + 50);  // pan past the right end
        QCOMPARE(plot.x_range(), QCPRange(lim.x1 - 100, lim.x1));
        plot.yAxis->setRange(-30, 20);
        QCOMPARE(plot.y_range(), QCPRange(0, 50));

        // The mouse: wheel out over the view, then drag far to the lower right.
        const QPoint centre = plot.axisRect()->rect().center();
        for (int i = 0; i < 5; ++i) {
            // The view is 100 bins by 50 rows at this point. Five notches out must still leave it
            // narrower than the limits, as a view that fills them could not be dragged and the
            // check for movement would fail.
            QWheelEvent wheel(centre, plot.mapToGlobal(centre), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&plot, &wheel);
        }
        QTest::mousePress(&plot, Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseMove(&plot, centre + QPoint(300, 200));
        QTest::mouseRelease(&plot, Qt::LeftButton, Qt::NoModifier, centre + QPoint(300, 200));
        QVERIFY(plot.x_range().lower >= lim.x0 && plot.x_range().upper <= lim.x1);
        QVERIFY(plot.y_range().lower >= lim.y0 && plot.y_range().upper <= lim.y1);
        QVERIFY(plot.x_range() != QCPRange(lim.x0, lim.x1));  // the drag did move the view

        // A double click returns to the whole area inside the limits.
        QTest::mouseDClick(&plot, Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(plot.x_range(), QCPRange(lim.x0, lim.x1));
        QCOMPARE(plot.y_range(), QCPRange(lim.y0, lim.y1));
    }

    void crop_wider_than_the_history_shows_empty_margins() {
        WaterfallPlot plot;
        plot.setup_page(plot_params(1000, 8, 4, 9600), QStringLiteral("viridis"));
        plot.set_colorbar_levels(0, 255);
        show(plot);
        WaterfallBuffer h(4, 8);
        for (int r = 0; r < 4; ++r) h.push_row(std::vector<double>(8, 200.0));
        plot.update_image(h);
        plot.attach_colorbar();
        // The history covers only -4 ... 4 and 0 ... 4, so the box reaches beyond it on the left,
        // on the right and below. The limits follow the box and are not cut to the data.
        plot.set_view_box(-16, 16, 0, 8);
        plot.replot();
        const QImage img = plot.render_to_image();
        auto pixel_at = [&](double x, double y) {
            return img.pixel(int(plot.xAxis->coordToPixel(x)), int(plot.yAxis->coordToPixel(y))) |
                   0xff000000u;
        };
        QCOMPARE(pixel_at(0.5, 1.5), lut_of("viridis")[200]);
        QCOMPARE(pixel_at(-10, 1.5), qRgb(0, 0, 0));
        QCOMPARE(pixel_at(0.5, 6), qRgb(0, 0, 0));
    }

    // Interpolation softens the cells' edges by about a pixel; the inside of
    // a cell larger than a few pixels keeps its own colour.
    void interpolation_softens_cell_edges() {
        WaterfallPlot plot;
        plot.setup_page(plot_params(1000, 2, 2, 9600), QStringLiteral("grayscale"));
        plot.set_colorbar_levels(0, 255);
        show(plot);
        WaterfallBuffer h(2, 2);
        h.push_row(std::vector<double>{0, 255});
        h.push_row(std::vector<double>{0, 255});
        plot.update_image(h);
        plot.attach_colorbar();
        // The pixels whose centres lie just left of the edge between the
        // black and the white column, and three pixels further left.
        const int x = int(std::ceil(plot.xAxis->coordToPixel(0.0) - 0.5)) - 1;
        // This is the border between the two rows. Both hold the same values, so smoothing in the
        // y direction changes nothing and only the edge between the columns is measured.
        const int y = int(plot.yAxis->coordToPixel(1.0));
        // A new picture is rendered on each call, so the result follows the interpolation setting
        // in force at that moment.
        const auto grey = [&](int px) { return qGray(plot.render_to_image().pixel(px, y)); };
        // With the edge at 400.7, x is 400, whose centre 400.5 lies left of it, and x + 1 is 401,
        // right of it. Unsmoothed, the two must be pure black and pure white.
        QCOMPARE(grey(x), 0);
        QCOMPARE(grey(x + 1), 255);
        plot.set_interpolation(true);
        QVERIFY(plot.interpolation());
        QVERIFY2(grey(x) > 10 && grey(x) < 245, qPrintable(QString::number(grey(x))));
        QVERIFY2(grey(x + 1) > 10 && grey(x + 1) < 245, qPrintable(QString::number(grey(x + 1))));
        // Three pixels further out on either side, x - 3 and x + 4, the cells must already have
        // their pure colours.
        QCOMPARE(grey(x - 3), 0);
        QCOMPARE(grey(x + 4), 255);
        plot.set_interpolation(false);
        QCOMPARE(grey(x), 0);
    }

    // A small history on a full plot: smoothed, every cell still shows its
    // own colour in its middle (no gradient across whole cells).
    void interpolation_keeps_large_cells() {
        WaterfallPlot plot;
        plot.setup_page(plot_params(1000, 16, 12, 9600), QStringLiteral("viridis"));
        plot.set_colorbar_levels(0, 255);
        show(plot);
        WaterfallBuffer h(12, 16);
        std::vector<double> row(16);
        for (int r = 0; r < 12; ++r) {
            // The 192 cells hold the values 0 ... 191, all different, so a colour taken from a
            // neighbour cannot pass.
            for (int c = 0; c < 16; ++c) row[size_t(c)] = r * 16 + c;
            h.set_row(r, row);
        }
        plot.update_image(h);
        plot.attach_colorbar();
        plot.set_interpolation(true);
        const auto lut = lut_of("viridis");
        const QImage img = plot.render_to_image();
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 16; ++c)
                for (double f : {0.25, 0.5, 0.75}) {
                    // The points at a quarter, half and three quarters of a cell lie several
                    // pixels from its edges here, beyond the softened border.
                    const QPoint at(int(plot.xAxis->coordToPixel(plot.image_x_offset() + c + f)),
                                    int(plot.yAxis->coordToPixel(r + f)));
                    QVERIFY2((img.pixel(at) | 0xff000000u) == lut[r * 16 + c],
                             qPrintable(QStringLiteral("cell %1,%2 at %3").arg(r).arg(c).arg(f)));
                }
    }

    // The ring is drawn in two pieces where it wraps; zoomed in on that
    // place, the picture must be the one a history without a wrap gives,
    // smoothed or not.
    void no_seam_where_the_ring_wraps_data() {
        QTest::addColumn<bool>("smooth");
        QTest::newRow("smoothed") << true;
        QTest::newRow("sharp") << false;
    }
    void no_seam_where_the_ring_wraps() {
        QFETCH(bool, smooth);
        const int depth = 40, bins = 8;
        const auto row_of = [](int r) {
            std::vector<double> row(8);
            for (int c = 0; c < 8; ++c) row[size_t(c)] = 6 * r + c;
            return row;
        };
        // Logical row r holds 6 r + c in both; `pushed` wraps between rows 19 and 20.
        WaterfallBuffer pushed(depth, bins), loaded(depth, bins);
        // Rows go in from the highest number down to 0, so that row 0 is pushed last and becomes
        // the newest. The first 20, numbers 59 down to 40, are overwritten by the last 20. The
        // largest value left is 6 * 39 + 7 = 241, still inside the table.
        for (int i = 0; i < depth + 20; ++i) pushed.push_row(row_of(depth + 19 - i));
        // Makes sure that the wrap is where the view box will look; without it two unwrapped
        // histories might be compared, and the test would prove nothing.
        QCOMPARE(pushed.head(), 20);
        for (int r = 0; r < depth; ++r) loaded.set_row(r, row_of(r));
        QImage pictures[2];
        for (int k = 0; k < 2; ++k) {
            WaterfallPlot plot;
            plot.setup_page(plot_params(1000, bins, depth, 9600), QStringLiteral("grayscale"));
            plot.set_colorbar_levels(0, 255);
            show(plot);
            plot.set_interpolation(smooth);
            // The box is centred on the wrap at row 20, and its ends cut through rows 14 and 25,
            // so partly visible rows are drawn as well.
            plot.set_view_box(-4, 4, 14.3, 25.7);
            plot.update_image(k == 0 ? pushed : loaded);
            plot.attach_colorbar();
            pictures[k] = plot.render_to_image();
        }
        QCOMPARE(pictures[0], pictures[1]);
    }

    // Rows arriving faster than the screen shows them are painted together:
    // a burst of image updates is one paint, of the newest rows; with the
    // spectrum trace shown, its panel goes to the screen in the same paint.
    void repaints_are_merged_data() {
        QTest::addColumn<bool>("trace");
        QTest::newRow("image alone") << false;
        QTest::newRow("image and trace") << true;
    }
    void repaints_are_merged() {
        QFETCH(bool, trace);
        WaterfallPlot plot;
        const ViewerParameters p = plot_params(1000, 8, 4, 9600);
        plot.setup_page(p, QStringLiteral("viridis"));
        plot.set_colorbar_levels(0, 255);
        WaterfallBuffer h(4, 8);
        std::unique_ptr<SpectrumTrace> spectrum;
        if (trace) {
            // The trace gets the addresses of the plot, the parameters and the history, and its
            // later calls carry no data. All three are declared before it and so outlive it.
            spectrum = std::make_unique<SpectrumTrace>(&plot, &p, &h);
            spectrum->set_shown(true);
        }
        show(plot);
        QTest::qWait(50);
        struct Paints : QObject {
            int count = 0;
            bool eventFilter(QObject*, QEvent* e) override {
                // Counts the paint events sent to the plot and returns false, so they still reach
                // it and it paints as usual.
                count += e->type() == QEvent::Paint;
                return false;
            }
        } paints;
        const auto push = [&](int k) {
            // The same extremes in every row: the trace's level axis stays put
            // (a new axis range is a whole replot, rightly).
            std::vector<double> row(8, 10.0 * k);
            // The values in between run from 0 to 190 over the 20 rows, so 0 and 190 at the ends
            // are the extremes of each row.
            row.front() = 0;
            row.back() = 190;
            // The history takes the row first, since the trace and the image both read from it.
            h.push_row(row);
            if (spectrum) spectrum->row_pushed();
            plot.update_image(h);
            plot.attach_colorbar();
            if (spectrum) spectrum->redraw();
        };
        // The trace's first rows set its level axis up: a whole replot.
        push(0);
        // Lets the paints of the first row pass before the filter is installed, so that they are
        // not counted.
        QTest::qWait(100);
        plot.installEventFilter(&paints);
        // The event loop does not run during these pushes, so nothing can be painted until all 20
        // are in.
        for (int k = 0; k < 20; ++k) push(k);
        QTRY_VERIFY(paints.count > 0);
        // Gives a second paint time to arrive; checking straight after the first would miss it.
        QTest::qWait(50);
        QCOMPARE(paints.count, 1);
        // The one paint must not have cost rows: the history now holds the last four pushes, k =
        // 19 ... 16, and each of their cells is compared.
        expect_cells(plot, h, lut_of("viridis"));
    }

    void rich_title_is_rendered() {
        WaterfallPlot plot;
        plot.setup_page(ViewerParameters{}, QStringLiteral("viridis"));
        show(plot);
        // The middle of the band above the view, clear of the top tick labels.
        const QRect title_band(plot.width() / 4, 0, plot.width() / 2, plot.axisRect()->top() - 2);
        // Counts the bright pixels of the title band in a new rendering. The count of 0 before a
        // title is set shows that nothing else bright reaches into the band.
        auto white_pixels = [&] {
            const QImage img = plot.render_to_image().copy(title_band);
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) n += qGray(img.pixel(x, y)) > 200;
            return n;
        };
        QCOMPARE(plot.title_text(), QString());
        QCOMPARE(white_pixels(), 0);
        const QString text =
            QStringLiteral("<span style='font-size: 12pt; color: white'> f = 1.00 kHz</span>");
        plot.set_title_text(text);
        QCOMPARE(plot.title_text(), text);
        // The white comes from the style inside the text, so the count also shows that the markup
        // is interpreted.
        QVERIFY(white_pixels() > 20);
    }

    void global_antialiasing_switch() {
        // One plot exists before the switch and one is made after it: the setting has to reach
        // live plots and also be taken up by new ones.
        WaterfallPlot before;
        WaterfallPlot::set_global_antialiasing(true);
        WaterfallPlot after;
        QVERIFY(WaterfallPlot::global_antialiasing());
        QCOMPARE(before.antialiasedElements(), QCP::AntialiasedElements(QCP::aeAll));
        QCOMPARE(after.antialiasedElements(), QCP::AntialiasedElements(QCP::aeAll));
        WaterfallPlot::set_global_antialiasing(false);
        // Switching off names all elements as not antialiased, which is more than clearing the
        // other set: in QCustomPlot an element in neither set follows its own setting.
        QCOMPARE(before.notAntialiasedElements(), QCP::AntialiasedElements(QCP::aeAll));
        QCOMPARE(before.antialiasedElements(), QCP::AntialiasedElements(QCP::aeNone));
    }
};

// The class with Q_OBJECT is declared in this .cpp, so its generated moc code has to be included
// below for the test to link.
QTEST_MAIN(TestWaterfallPlot)
#include "test_waterfall_plot.moc"
