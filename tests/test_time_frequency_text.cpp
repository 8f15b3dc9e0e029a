// Clock-time ticks, absolute frequency labels and the spectrum log's line:
// the texts that say when and where a signal was.
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "common/power_log_line.h"
#include "views/clock_ticks.h"
#include "views/frequency_labels.h"

namespace {
// 2026-12-15 00:00:00 UTC.
constexpr qint64 dec15 = 1797292800000;
// Times are in milliseconds since 1970, so these units are multiples of one millisecond.
constexpr qint64 s = 1000;
constexpr qint64 min = 60 * s;
constexpr qint64 h = 60 * min;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

// A slot ending in _data fills a table, and the slot without that ending runs once for each of its
// rows. QFETCH finds a column by name and type, so a column renamed or retyped in one slot must be
// changed in the other too.
class TestTimeFrequencyText : public QObject {
    Q_OBJECT
  private slots:
    void clock_ticks_data() {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<double>("pixels");
        QTest::addColumn<int>("zone_offset_s");  // fixed offset from UTC
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<double>("first_pixel");
        // One minute would be 60 px, too tight, so the step is 2 min at 120 px. The axis starts at
        // 12:00:30 and the first even minute follows 90 s later, at 90 / 600 * 600 = 90 px.
        QTest::newRow("10 min over 600 px: 2 min")
            << dec15 + 12 * h + 30 * s << dec15 + 12 * h + 10 * min + 30 * s << 600.0 << 0
            << QStringList{"12:02:00", "12:04:00", "12:06:00", "12:08:00", "12:10:00"} << 90.0;
        // A second takes 200 px here, yet the step does not go below 1 s. The first whole second
        // is 500 ms in, at 500 / 3000 * 600 = 100 px.
        QTest::newRow("3 s over 600 px: 1 s, sparser")
            << dec15 + 500 << dec15 + 3500 << 600.0 << 0
            << QStringList{"00:00:01", "00:00:02", "00:00:03"} << 100.0;
        QTest::newRow("across midnight: the date on each day's first tick")
            << dec15 + 23 * h + 58 * min << dec15 + 24 * h + 3 * min << 600.0 << 0
            << QStringList{"2026-12-15 23:58:00",
                           "23:59:00",
                           "2026-12-16 00:00:00",
                           "00:01:00",
                           "00:02:00",
                           "00:03:00"}
            << 0.0;
        // The newest row older than the one below it: the axis runs back in time.
        QTest::newRow("clock stepped backwards")
            << dec15 + 12 * h + 10 * s << dec15 + 11 * h + 59 * min + 40 * s << 300.0 << 0
            << QStringList{"11:59:40", "11:59:50", "12:00:00", "12:00:10"} << 300.0;
        // The axis starts at 11:40 local time, so 12:00 comes 20 of 120 minutes in, at 100 px.
        // Labels carry local time, although start and end are UTC milliseconds.
        QTest::newRow("local zone +05:30: its round half hours")
            << dec15 + 6 * h + 10 * min << dec15 + 8 * h + 10 * min << 600.0 << 19800
            << QStringList{"12:00:00", "12:30:00", "13:00:00", "13:30:00"} << 100.0;
        // The date changes at local midnight, which is 08:00 UTC. A date taken from UTC would put
        // both of the first two ticks on the 15th.
        QTest::newRow("local zone -08:00 across its midnight")
            << dec15 + 7 * h + 30 * min << dec15 + 8 * h + 30 * min << 300.0 << -28800
            << QStringList{"2026-12-14 23:30:00", "2026-12-15 00:00:00", "00:30:00"} << 0.0;
        // A day takes 20 px, so 5 days are exactly the 100 px needed. The ticks fall on multiples
        // of 5 days since 1970-01-01, not on days counted from the start of the month or of the
        // axis: the 3rd is day 20790. It lies two days in, at 40 px.
        QTest::newRow("a month: days") << dec15 - 14 * 24 * h << dec15 + 16 * 24 * h << 600.0 << 0
                                       << QStringList{"2026-12-03", "2026-12-08", "2026-12-13",
                                                      "2026-12-18", "2026-12-23", "2026-12-28"}
                                       << 40.0;
        // This and the next row have no scale to place ticks on: the first would divide by a zero
        // span, the second has no room. Both must give an empty list.
        QTest::newRow("no span") << dec15 << dec15 << 600.0 << 0 << QStringList{} << 0.0;
        QTest::newRow("no pixels") << dec15 << dec15 + h << 0.0 << 0 << QStringList{} << 0.0;
    }
    void clock_ticks() {
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(double, pixels);
        QFETCH(int, zone_offset_s);
        QFETCH(QStringList, labels);
        QFETCH(double, first_pixel);
        const auto ticks = clock_ticks::ticks(start, end, pixels, QTimeZone(zone_offset_s));
        QStringList got;
        for (const auto& t : ticks) got << t.label;
        QCOMPARE(got, labels);
        // The empty cases end here, as front() needs at least one tick.
        if (ticks.empty()) return;
        QCOMPARE(ticks.front().pixel, first_pixel);
        for (size_t i = 0; i < ticks.size(); ++i) {
            const auto& t = ticks[i];
            // Where the tick lies on the axis, and that it is on the axis at all.
            QCOMPARE(t.pixel, double(t.time_ms - start) / double(end - start) * pixels);
            // On an axis that runs back in time, numerator and denominator of the position are
            // both negative, so it still lies between 0 and pixels.
            QVERIFY(t.pixel >= 0 && t.pixel <= pixels);
            if (i > 0) {
                // Ticks are ordered by time, not by pixel. On the backwards axis the pixels
                // therefore fall from tick to tick, which is why the distance below is taken
                // without its sign.
                QVERIFY(t.time_ms > ticks[i - 1].time_ms);
                QVERIFY(std::fabs(t.pixel - ticks[i - 1].pixel) >= clock_ticks::min_pixels - 1e-9);
            }
        }
    }

    // The step grows with the span: 100 px at least, never more than the next
    // step's worth (2.5 times) apart.
    void clock_step_data() {
        QTest::addColumn<qint64>("span");
        QTest::addColumn<qint64>("step");
        // Even with 600 px for a single second the step stays at 1 s, the lower limit.
        QTest::newRow("1 s") << 1 * s << 1 * s;
        QTest::newRow("40 s") << 40 * s << 10 * s;
        QTest::newRow("1 min: exactly 100 px") << 1 * min << 10 * s;
        // 10 s would be 66.7 px, while 15 s are exactly 100 px, which is enough.
        QTest::newRow("90 s") << 90 * s << 15 * s;
        QTest::newRow("2 h") << 2 * h << 30 * min;
        QTest::newRow("1 day") << 24 * h << 6 * h;
        QTest::newRow("10 days") << 240 * h << 2 * 24 * h;
        // 100 px stand for about 304 days here, and the step above that is 500 days, at about 164
        // px.
        QTest::newRow("5 years") << 5 * 365 * 24 * h << 500 * 24 * h;
        // Only the size of the span counts: the result is that of the 2 h row.
        QTest::newRow("negative span") << -2 * h << 30 * min;
    }
    void clock_step() {
        QFETCH(qint64, span);
        QFETCH(qint64, step);
        QCOMPARE(clock_ticks::step_ms(span, 600), step);
    }

    void frequency_label_data() {
        QTest::addColumn<double>("centre");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("bin");
        QTest::addColumn<QString>("label");
        // The last digit shown is the largest power of ten not above the bin width: 10 kHz for
        // 18.75 kHz bins, so two decimals in MHz, and 100.01875 rounds to 100.02. The same bins at
        // 6 GHz need five decimals, because the unit is larger.
        QTest::newRow("100 MHz, 18.75 kHz bins") << 100e6 << 18750.0 << 18750.0 << "100.02 MHz";
        QTest::newRow("6 GHz, 1 Hz bins") << 6e9 << 3.0 << 1.0 << "6.000000003 GHz";
        QTest::newRow("6 GHz, 18.75 kHz bins") << 6e9 << 18750.0 << 18750.0 << "6.00002 GHz";
        QTest::newRow("1 Hz centre, half-Hz bins") << 1.0 << 0.0 << 0.5 << "1.0 Hz";
        QTest::newRow("1 Hz centre, far below") << 1.0 << -9.6e6 << 18750.0 << "-9.60 MHz";
        QTest::newRow("no centre: the offset") << 0.0 << -9.6e6 << 18750.0 << "-9.60 MHz";
        QTest::newRow("kHz") << 0.0 << 1500.0 << 100.0 << "1.5 kHz";
        // The value is negative but rounds to 0 at whole Hz, and the label must not read "-0 Hz".
        QTest::newRow("rounds to zero: no sign") << 0.0 << -1e-3 << 1.0 << "0 Hz";
        // Without a bin width there is nothing to derive the digits from, so the label goes down
        // to 1 Hz, nine decimals in GHz.
        QTest::newRow("no bin width: whole Hz") << 2.4e9 << 0.0 << 0.0 << "2.400000000 GHz";
        QTest::newRow("nan") << kNaN << 0.0 << 1.0 << "nan Hz";
    }
    void frequency_label() {
        QFETCH(double, centre);
        QFETCH(double, offset);
        QFETCH(double, bin);
        QFETCH(QString, label);
        QCOMPARE(frequency_labels::absolute_label(centre, offset, bin), label);
    }

    // Every bin of an axis reads differently, in one unit for the whole axis.
    void frequency_labels_tell_bins_apart_data() {
        QTest::addColumn<double>("centre");
        QTest::addColumn<double>("freq_offset_khz");
        QTest::addColumn<int>("bins");
        QTest::addColumn<QString>("unit");
        QTest::newRow("start values, no centre") << 0.0 << 9600.0 << 1024 << "MHz";
        QTest::newRow("1 Hz centre") << 1.0 << 9600.0 << 1024 << "MHz";
        QTest::newRow("6 GHz, 1 Hz bins") << 6e9 << 0.512 << 1024 << "GHz";
        QTest::newRow("6 GHz, 4096 bins over 2.4 MHz") << 6e9 << 1200.0 << 4096 << "GHz";
        QTest::newRow("sub-Hz bins") << 50.0 << 0.001 << 64 << "Hz";
    }
    void frequency_labels_tell_bins_apart() {
        QFETCH(double, centre);
        QFETCH(double, freq_offset_khz);
        QFETCH(int, bins);
        QFETCH(QString, unit);
        const double half = freq_offset_khz * 1000;
        // The offset is half the displayed range, so the bins share twice that: 2 * 9.6 MHz / 1024
        // = 18750 Hz.
        const double bin = 2 * half / bins;
        // The format is chosen once from both ends of the axis and used for all bins. Choosing it
        // for each label would let the unit change along the axis, for example from MHz to kHz
        // near zero.
        const auto format = frequency_labels::format_for(centre - half, centre + half, bin);
        QCOMPARE(format.unit, unit);
        std::set<QString> seen;
        for (int c = 0; c < bins; ++c)
            seen.insert(frequency_labels::text(centre - half + c * bin, format));
        // The set drops repeated texts, so its size equals bins only if no two labels are alike.
        // This holds when the last digit is no coarser than a bin.
        QCOMPARE(int(seen.size()), bins);
    }

    void log_line_data() {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<double>("centre");
        QTest::addColumn<double>("freq_offset_khz");
        QTest::addColumn<QList<double>>("levels");
        QTest::addColumn<QString>("line");
        const QList<double> four{0.5, -0.2, kNaN, 2.0354056};
        // The 3999 ms are cut to second 03, not rounded to 04. The fields after the time are the
        // lower and upper edge in Hz and the bin width, 2 * 9600 kHz / 4 = 4800000.0, then a
        // constant 1 and the levels. A missing level is written as nan, so the later ones keep
        // their places.
        QTest::newRow("no centre: offsets")
            << dec15 + 17 * h + 56 * min + 3999 << 0.0 << 9600.0 << four
            << "2026-12-15, 17:56:03, -9600000, 9600000, 4800000.0, 1, 0.5, -0.2, nan, "
               "2.0354056\n";
        QTest::newRow("last ms before midnight")
            << dec15 + 24 * h - 1 << 0.0 << 9600.0 << QList<double>{1}
            << "2026-12-15, 23:59:59, -9600000, 9600000, 19200000.0, 1, 1.0\n";
        QTest::newRow("midnight")
            << dec15 + 24 * h << 0.0 << 9600.0 << QList<double>{1}
            << "2026-12-16, 00:00:00, -9600000, 9600000, 19200000.0, 1, 1.0\n";
        // Both edges exceed 4294967295, so they need a 64-bit integer on the way to the text.
        QTest::newRow("6 GHz: beyond 32 bits")
            << dec15 << 6e9 << 1200.0 << QList<double>{1e-05, 3}
            << "2026-12-15, 00:00:00, 5998800000, 6001200000, 1200000.0, 1, 1e-05, 3.0\n";
        QTest::newRow("1 Hz centre")
            << dec15 << 1.0 << 9600.0 << QList<double>{0, 0}
            << "2026-12-15, 00:00:00, -9599999, 9600001, 9600000.0, 1, 0.0, 0.0\n";
        // The width is 2 MHz / 1024 = 1953.125 Hz. Rounded to 1953 it would put the upper edge 128
        // Hz off over 1024 bins.
        QTest::newRow("fractional bin width kept whole")
            << dec15 << 100e6 << 1000.0 << QList<double>(1024, 0.25)
            << "2026-12-15, 00:00:00, 99000000, 101000000, 1953.125, 1, 0.25" +
                   QString(", 0.25").repeated(1023) + "\n";
        QTest::newRow("leap day") << qint64(1835438400000) << 0.0 << 1.0 << QList<double>{-inf()}
                                  << "2028-02-29, 12:00:00, -1000, 1000, 2000.0, 1, -inf\n";
        // One millisecond before 1970 belongs to the second before it, so the division must round
        // down: towards zero it would give 00:00:00 on 1970-01-01. With no levels the bin width is
        // written as 0.0 and the line ends after the 1.
        QTest::newRow("before 1970") << qint64(-1) << 0.0 << 1.0 << QList<double>{}
                                     << "1969-12-31, 23:59:59, -1000, 1000, 0.0, 1\n";
    }
    void log_line() {
        QFETCH(qint64, time);
        QFETCH(double, centre);
        QFETCH(double, freq_offset_khz);
        QFETCH(QList<double>, levels);
        QFETCH(QString, line);
        // Text already in the string must survive, since the line is appended to it.
        std::string out = "kept|";
        const std::vector<double> v(levels.begin(), levels.end());
        append_power_log_line(out, time, {centre, freq_offset_khz, int(v.size())}, v);
        QCOMPARE(QString::fromStdString(out), "kept|" + line);
        QVERIFY(starts_like_power_log_line(line.toStdString()));
    }

    // Kept texts give the same lines, however the values collide in the
    // cache and whichever comes first.
    void kept_level_texts_change_nothing() {
        std::vector<double> levels;
        // The 3000 values spread over forty powers of two, from 2^-20 to 2^19, and every third one
        // is negative.
        for (int i = 0; i < 3000; ++i)
            levels.push_back(std::ldexp(double(i * 7919 % 4093), i % 40 - 20) * (i % 3 ? 1 : -1));
        // These are hard for a cache that looks values up by comparing them: 0.0 equals -0.0, and
        // NaN does not even equal itself. The last two have very long or very small magnitudes to
        // write out.
        levels.insert(levels.end(),
                      {kNaN, -kNaN, inf(), -inf(), 0.0, -0.0, 1e-300, -1.7976931348623157e308});
        const LogFrequencies where{6e9, 1200, int(levels.size())};
        std::string plain;
        append_power_log_line(plain, dec15, where, levels);
        LevelTexts texts;
        // The first round starts with an empty cache. The second meets the values in reverse order
        // with the cache already filled, and plain is rebuilt without a cache to match that order.
        for (int round = 0; round < 2; ++round) {
            std::string kept;
            append_power_log_line(kept, dec15, where, levels, &texts);
            QCOMPARE(QByteArray::fromStdString(kept), QByteArray::fromStdString(plain));
            std::reverse(levels.begin(), levels.end());
            plain.clear();
            append_power_log_line(plain, dec15, where, levels);
        }
    }

    void not_a_log_line_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("waterfall header") << "Spectrum length,1024,Spectrum depth,600";
        QTest::newRow("empty") << "";
        QTest::newRow("no space after the date") << "2026-12-15,17:56:03, 1, 2, 1.0, 1";
        QTest::newRow("letters in the time") << "2026-12-15, 17:5x:03, 1, 2, 1.0, 1";
        // The text stops inside the time, so the check must respect the length before it looks at
        // the seconds.
        QTest::newRow("cut in the time") << "2026-12-15, 17:56";
    }
    void not_a_log_line() {
        QFETCH(QString, text);
        QVERIFY(!starts_like_power_log_line(text.toStdString()));
    }

  private:
    static double inf() { return std::numeric_limits<double>::infinity(); }
};

QTEST_APPLESS_MAIN(TestTimeFrequencyText)
#include "test_time_frequency_text.moc"
