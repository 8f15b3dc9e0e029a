// SPDX-License-Identifier: GPL-3.0-or-later
// Fitting the views to the window and to the data, without widgets: tick
// spacing by axis length, finite level ranges, the 3D height fit and its
// labels.
#include <QtTest>
#include <cmath>
#include <limits>
#include <vector>

#include "history/waterfall_buffer.h"
#include "views/surface/height_fit.h"
#include "views/scales/level_range.h"
#include "views/surface/scene_geometry.h"
#include "views/scales/tick_spacing.h"

namespace {
constexpr double no_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The leading digit of a step, 1 <= m < 10.
double leading(double step) {
    return step / std::pow(10.0, std::floor(std::log10(step) + 1e-12));
}

QStringList amplitude_texts(const std::vector<SceneText>& labels) {
    QStringList out;
    for (const auto& t : labels)
        if (t.kind == SceneText::Kind::amplitude) out << t.text;
    return out;
}
}  // namespace

class TestViewFits : public QObject {
    Q_OBJECT
  private slots:
    void tick_step_examples_data() {
        QTest::addColumn<double>("span");
        QTest::addColumn<double>("pixels");
        QTest::addColumn<double>("step");
        // The frequency axis at start (19.2 MHz) on a wide and a narrow window.
        QTest::newRow("19.2 MHz over 1100 px") << 19.2 << 1100.0 << 2.0;
        QTest::newRow("19.2 MHz over 560 px") << 19.2 << 560.0 << 5.0;
        QTest::newRow("600 s over 800 px") << 600.0 << 800.0 << 100.0;
        QTest::newRow("600 s over 330 px") << 600.0 << 330.0 << 200.0;
        QTest::newRow("short axis") << 1.0 << 40.0 << 2.5;
    }
    void tick_step_examples() {
        QFETCH(double, span);
        QFETCH(double, pixels);
        QFETCH(double, step);
        QCOMPARE(tick_spacing::step_for(span, pixels), step);
    }

    // Over a sweep of spans and lengths the labels stay 100 ... 150 px apart on round steps.
    void tick_step_always_in_the_band() {
        const std::vector<double> leads{1, 1.5, 2, 2.5, 3, 4, 5, 6, 8, 10};
        for (double span = 1e-6; span < 1e7; span *= 1.37)
            for (double pixels : {101.0, 150.0, 333.0, 560.0, 1100.0, 2400.0}) {
                const double step = tick_spacing::step_for(span, pixels);
                const double spacing = step / span * pixels;
                const QString what = QStringLiteral("span %1, %2 px: step %3 every %4 px")
                                         .arg(span)
                                         .arg(pixels)
                                         .arg(step)
                                         .arg(spacing);
                QVERIFY2(spacing >= 100 * (1 - 1e-9) && spacing <= 150 * (1 + 1e-9),
                         qPrintable(what));
                const double m = leading(step);
                QVERIFY2(std::any_of(leads.begin(), leads.end(),
                                     [m](double l) { return std::fabs(m - l) < 1e-9; }),
                         qPrintable(what));
            }
        for (double bad : {0.0, no_value, inf}) QCOMPARE(tick_spacing::step_for(bad, 500), 0.0);
        for (double bad : {0.0, -1.0, no_value, inf})
            QCOMPARE(tick_spacing::step_for(10, bad), 0.0);
        // A reversed range steps as the forward one.
        QCOMPARE(tick_spacing::step_for(-19.2, 1100), 2.0);
    }

    void finite_ranges() {
        WaterfallBuffer h(4, 5);
        QVERIFY(!finite_range(h));  // no value at all
        h.push_row(std::vector<double>{1, 2, no_value, 4, 5});
        h.push_row(std::vector<double>{-inf, 0.5, 3, inf, no_value});  // row 0 now
        h.push_row(std::vector<double>{no_value, no_value, no_value, no_value, no_value});
        // Rows 1 and 2 hold values; the infinities are not counted.
        const auto all = finite_range(h);
        QVERIFY(all);
        QCOMPARE(all->low, 0.5);
        QCOMPARE(all->high, 5.0);
        // Only row 1, columns 2 ... 3: 3 and inf.
        const auto part = finite_range(h, 1, 2, 2, 4);
        QVERIFY(part);
        QCOMPARE(part->low, 3.0);
        QCOMPARE(part->high, 3.0);
        QVERIFY(!finite_range(h, 0, 1, 0, 5));                 // the empty newest row
        QVERIFY(!finite_range(h, 1, 2, 3, 3));                 // no column
        QCOMPARE(finite_range(h, -5, 99, -5, 99)->high, 5.0);  // clamped to the history
    }

    void trace_level_axis_follows_with_hysteresis() {
        // Fitted with a tenth of the span (at least 0.5) each side.
        LevelSpan s = follow_levels({0, 1}, -0.2, 2.04);
        QCOMPARE(s.low, -0.7);
        QCOMPARE(s.high, 2.54);
        // Small moves inside: the axis stays.
        const LevelSpan same = follow_levels(s, 0.0, 1.9);
        QCOMPARE(same.low, s.low);
        QCOMPARE(same.high, s.high);
        // Beyond the top: refitted.
        QCOMPARE(follow_levels(s, 0.0, 3.0).high, 3.5);
        // Data shrunk to a sliver: refitted around it.
        const LevelSpan narrow = follow_levels({-100, 100}, 1.0, 1.2);
        QCOMPARE(narrow.low, 0.5);
        QCOMPARE(narrow.high, 1.7);
        // No data: unchanged.
        QCOMPARE(follow_levels(s, no_value, no_value).high, s.high);
        // Headroom on top for the markers' labels.
        const LevelSpan room = follow_levels({0, 1}, 0.0, 10.0, 0.5);
        QCOMPARE(room.low, -1.0);
        QCOMPARE(room.high, 17.0);
    }

    void height_fit_maps_data_onto_the_box() {
        // No data, or a box without height: nothing changes.
        QVERIFY(fit_height(std::nullopt, 0, 25).identity());
        QVERIFY(fit_height(LevelSpan{0, 1}, 5, 5).identity());
        QVERIFY(fit_height(LevelSpan{0, 1}, 0, inf).identity());
        // Stream levels on the start box 0 ... 25.
        const HeightFit f = fit_height(LevelSpan{-0.2, 2.04}, 0, 25);
        QVERIFY(std::fabs(f.scale * -0.2 + f.offset - 0) < 1e-12);
        QVERIFY(std::fabs(f.scale * 2.04 + f.offset - 25) < 1e-12);
        // One value everywhere sits in the middle of the box.
        const HeightFit flat = fit_height(LevelSpan{3, 3}, -10, 10);
        QCOMPARE(flat.scale * 3 + flat.offset, 0.0);
    }

    void fitted_amplitude_labels_data() {
        QTest::addColumn<double>("amp_min");
        QTest::addColumn<double>("amp_max");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("stream levels on the start box")
            << 0.0 << 25.0 << -0.2 << 2.04
            << QStringList{"-0.2", "0.17", "0.55", "0.92", "1.29", "1.67", "2.04"};
        QTest::newRow("narrow data gets more decimals")
            << 0.0 << 25.0 << 1.0 << 1.006
            << QStringList{"1.0", "1.001", "1.002", "1.003", "1.004", "1.005", "1.006"};
        QTest::newRow("box -10 ... 10, data 0 ... 60")
            << -10.0 << 10.0 << 0.0
            << 60.0
            // The labels stand at the box's rounded heights and read the level there.
            << QStringList{"0.0", "9.99", "20.01", "30.0", "39.99", "50.01", "60.0"};
    }
    void fitted_amplitude_labels() {
        QFETCH(double, amp_min);
        QFETCH(double, amp_max);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(QStringList, texts);
        const auto labels = tick_labels(600, 9600, amp_min, amp_max);
        const auto fitted =
            fitted_labels(labels, fit_height(LevelSpan{low, high}, amp_min, amp_max));
        QCOMPARE(amplitude_texts(fitted), texts);
        // Same places; frequency and time labels untouched.
        QCOMPARE(fitted.size(), labels.size());
        for (size_t i = 0; i < labels.size(); ++i) {
            QCOMPARE(fitted[i].position.z, labels[i].position.z);
            if (labels[i].kind != SceneText::Kind::amplitude)
                QCOMPARE(fitted[i].text, labels[i].text);
        }
        // Without a fit the specified texts stay.
        QCOMPARE(amplitude_texts(fitted_labels(labels, HeightFit{})), amplitude_texts(labels));
    }
};

QTEST_MAIN(TestViewFits)
#include "test_view_fits.moc"
