// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>
#include <limits>

#include "app/parameter_check.h"
#include "common/number_text.h"

namespace {
// Kinds of refusal a row expects; "" means accepted.
const QString rules = QStringLiteral("rules");
// Expects a refusal whose text names 1048576. The rows below reach it by length, by depth and by
// the product of the two.
const QString size = QStringLiteral("size");
// Expects a refusal whose text names 2147483647, the largest value a 32-bit int holds.
const QString period = QStringLiteral("period");
const double inf = std::numeric_limits<double>::infinity();
}  // namespace

// Each row of check_data() sends six texts through check_dialog_values(), and check() takes one of
// two paths. An accepted row must give the listed numbers and carry them into a fresh
// ViewerParameters; a refused row must give no values and the right kind of text.
class TestParameterCheck : public QObject {
    Q_OBJECT
  private slots:
    // check() compares refusals with whatever invalid_values_text() returns, so within this class
    // only this slot notices a changed wording. Splitting at newlines also pins the order and
    // number of the requirements.
    void warning_texts() {
        QCOMPARE(invalid_values_title(), QStringLiteral("Invalid values"));
        QCOMPARE(invalid_values_text().split(u'\n'),
                 (QStringList{"Entered values must meet these requirements:",
                              "Sampling period is integer and > 0 ms",
                              "Spectrum depth is integer and > 0", "Amplitude min < Amplitude max",
                              "Frequency offset > 0", "Spectrum length is a power of 2."}));
    }

    // The two lists are ordered differently: the texts start with the length, the numbers with the
    // period. A refused row leaves its numbers empty, and check() does not read them.
    void check_data() {
        QTest::addColumn<QStringList>("fields");  // length, depth, offset, period, min, max
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QList<double>>("values");  // period, N, D, offset, min, max

        QTest::newRow("start values") << QStringList{"1024", "600", "9600", "1000", "0", "25"} << ""
                                      << QList<double>{1000, 1024, 600, 9600, 0, 25};
        // The fraction is dropped before the power of two is tested: 1024.9 becomes 1024, which
        // passes.
        QTest::newRow("length 1024.9 cut to 1024")
            << QStringList{"1024.9", "600", "9600", "1000", "0", "25"} << ""
            << QList<double>{1000, 1024, 600, 9600, 0, 25};
        // The lower edge: 1 is 2 to the power 0, and both amplitude limits may be negative as long
        // as -1 < -0.5.
        QTest::newRow("length 1") << QStringList{"1", "1", "0.5", "1", "-1", "-0.5"} << ""
                                  << QList<double>{1, 1, 1, 0.5, -1, -0.5};
        QTest::newRow("spaces and exponents")
            << QStringList{" 2048 ", "6e2", " 1.5e3", "+2.7", "-1e-3", "1E1"} << ""
            << QList<double>{2, 2048, 600, 1500, -0.001, 10};
        // Infinity is accepted in the real fields, since inf > 0 and -inf < inf hold. The period,
        // an integer, refuses it further down.
        QTest::newRow("infinite limits pass") << QStringList{"8", "8", "inf", "10", "-inf", "inf"}
                                              << "" << QList<double>{10, 8, 8, inf, -inf, inf};
        // Exactly on the limits: 1048576 * 128 is 134217728 cells, and the period is the largest
        // int. "cells over limit" adds one row of depth to this.
        QTest::newRow("largest sizes") << QStringList{"1048576", "128", "1", "2147483647", "0", "1"}
                                       << "" << QList<double>{2147483647, 1048576, 128, 1, 0, 1};
        QTest::newRow("length 1000")
            << QStringList{"1000", "600", "9600", "1000", "0", "25"} << rules << QList<double>{};
        QTest::newRow("length -4")
            << QStringList{"-4", "600", "9600", "1000", "0", "25"} << rules << QList<double>{};
        // 0.9 is cut to 0, so it fails although the typed number is positive.
        QTest::newRow("length 0") << QStringList{"0.9", "600", "9600", "1000", "0", "25"} << rules
                                  << QList<double>{};
        // This is -2^63, whose bit pattern has a single bit set, like a power of two. A bit test
        // without a sign test would let it through.
        QTest::newRow("length most negative")
            << QStringList{"-9223372036854775808", "600", "9600", "1000", "0", "25"} << rules
            << QList<double>{};
        QTest::newRow("length text")
            << QStringList{"abc", "600", "9600", "1000", "0", "25"} << rules << QList<double>{};
        QTest::newRow("length nan")
            << QStringList{"nan", "600", "9600", "1000", "0", "25"} << rules << QList<double>{};
        // A finite double, but far outside 64-bit integers, so it has to be caught before any
        // conversion. It counts as a broken rule, not as a size over the limit.
        QTest::newRow("length beyond 64 bits")
            << QStringList{"1e300", "600", "9600", "1000", "0", "25"} << rules << QList<double>{};
        QTest::newRow("period 0.5")
            << QStringList{"1024", "600", "9600", "0.5", "0", "25"} << rules << QList<double>{};
        QTest::newRow("period 2.7 cut to 2") << QStringList{"1024", "600", "9600", "2.7", "0", "25"}
                                             << "" << QList<double>{2, 1024, 600, 9600, 0, 25};
        QTest::newRow("period inf")
            << QStringList{"1024", "600", "9600", "inf", "0", "25"} << rules << QList<double>{};
        // The texts differ but the numbers are equal, and the minimum must be strictly smaller.
        QTest::newRow("min equals max")
            << QStringList{"1024", "600", "9600", "1000", "5", "5.0"} << rules << QList<double>{};
        QTest::newRow("min above max")
            << QStringList{"1024", "600", "9600", "1000", "6", "5"} << rules << QList<double>{};
        // Every ordered comparison with NaN is false, so a test for min >= max alone would not
        // refuse it.
        QTest::newRow("min nan") << QStringList{"1024", "600", "9600", "1000", "nan", "5"} << rules
                                 << QList<double>{};
        QTest::newRow("max empty")
            << QStringList{"1024", "600", "9600", "1000", "0", ""} << rules << QList<double>{};
        QTest::newRow("offset 0") << QStringList{"1024", "600", "0", "1000", "0", "25"} << rules
                                  << QList<double>{};
        QTest::newRow("offset negative")
            << QStringList{"1024", "600", "-1", "1000", "0", "25"} << rules << QList<double>{};
        QTest::newRow("depth 0.9")
            << QStringList{"1024", "0.9", "9600", "1000", "0", "25"} << rules << QList<double>{};
        // Text after the number refuses the whole field; the leading 600 is not used.
        QTest::newRow("depth unit") << QStringList{"1024", "600 rows", "9600", "1000", "0", "25"}
                                    << rules << QList<double>{};
        // 2097152 is 2^21 and so meets the power of two rule; only the size limit refuses it.
        QTest::newRow("length over limit")
            << QStringList{"2097152", "1", "9600", "1000", "0", "25"} << size << QList<double>{};
        QTest::newRow("depth over limit")
            << QStringList{"1", "1048577", "9600", "1000", "0", "25"} << size << QList<double>{};
        QTest::newRow("cells over limit")
            << QStringList{"1048576", "129", "9600", "1000", "0", "25"} << size << QList<double>{};
        // 4294967896 is 2^32 + 600. Cut to 32 bits it would turn into 600, a valid depth, so the
        // limit must be tested on the wide number.
        QTest::newRow("depth beyond int")
            << QStringList{"1024", "4294967896", "9600", "1000", "0", "25"} << size
            << QList<double>{};
        QTest::newRow("period beyond int")
            << QStringList{"1024", "600", "9600", "2147483648", "0", "25"} << period
            << QList<double>{};
        // Both kinds apply here: the period 0 breaks a rule and the cell count is over the limit.
        // The rules are reported first.
        QTest::newRow("rules before limits")
            << QStringList{"1048576", "1048576", "9600", "0", "0", "25"} << rules
            << QList<double>{};
    }
    void check() {
        QFETCH(QStringList, fields);
        QFETCH(QString, refusal);
        QFETCH(QList<double>, values);
        // A marker that shows whether the text was written: an accepted row must leave it as it
        // is.
        QString text = QStringLiteral("unchanged");
        const auto v = check_dialog_values(fields[0], fields[1], fields[2], fields[3], fields[4],
                                           fields[5], &text);
        if (refusal.isEmpty()) {
            QVERIFY2(v.has_value(), qPrintable(text));
            QCOMPARE(text, QStringLiteral("unchanged"));
            // Integers up to 2147483647 are exact in a double, so one list can hold all six
            // values, in the order of the "values" column.
            const QList<double> got{double(v->sampling_period),
                                    double(v->waterfall_fbins),
                                    double(v->waterfall_depth),
                                    v->freq_offset,
                                    v->amp_min,
                                    v->amp_max};
            QCOMPARE(got, values);
            ViewerParameters p;
            apply_dialog_values(*v, p);
            QCOMPARE(p.waterfall_fbins, v->waterfall_fbins);
            QCOMPARE(p.waterfall_depth, v->waterfall_depth);
            QCOMPARE(p.sampling_period, v->sampling_period);
            QCOMPARE(p.freq_offset.text(), real_qtext(v->freq_offset));
            QCOMPARE(p.amp_min.text(), real_qtext(v->amp_min));
            QCOMPARE(p.amp_max.text(), real_qtext(v->amp_max));
            // The scale is derived and must follow both inputs: the start values give 2 * 9600 /
            // 1024 = 18.75.
            QCOMPARE(p.freq_scale, 2 * v->freq_offset / v->waterfall_fbins);
            // The socket is not among the dialog's values, so applying them must leave its default
            // alone.
            QCOMPARE(p.ip_socket, QStringLiteral("8888"));
            return;
        }
        QVERIFY(!v.has_value());
        if (refusal == rules) {
            QCOMPARE(text, invalid_values_text());
        } else {
            // A limit is named by its number, in a text of its own.
            QVERIFY(text != invalid_values_text());
            QVERIFY2(text.contains(refusal == size ? QStringLiteral("1048576")
                                                   : QStringLiteral("2147483647")),
                     qPrintable(text));
        }
    }
};

// A core application without a GUI is enough, as only texts and numbers are handled here.
QTEST_GUILESS_MAIN(TestParameterCheck)
#include "test_parameter_check.moc"
