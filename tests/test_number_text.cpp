// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>
#include <cmath>
#include <limits>

#include "common/number_text.h"
#include "common/viewer_parameters.h"

// Checks the conversions between numbers and text: real_qtext for writing, and read_real,
// read_trunc and read_integer for reading what a user typed or a file holds. The readers return a
// value that tests false when the text is no acceptable number, and the tests look at the value
// only after that. Written reals are read back to prove that nothing is lost. The last test checks
// that a parameter's text still shows whether its value was a built-in default or came from text.
class TestNumberText : public QObject {
    Q_OBJECT
  private slots:
    // A whole value keeps ".0" so that it still looks like a real. Decimal exponents from -4 to 15
    // are written out in full, those outside in scientific form with at least two exponent digits,
    // as 1e-05.
    void real_form_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("whole") << 9600.0 << "9600.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        QTest::newRow("fraction") << 0.1 << "0.1";
        // The sum is not the double nearest 0.3, so it takes 17 digits to tell the two apart.
        // "0.3" would read back as a different number.
        QTest::newRow("shortest round trip") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("negative") << -4.17 << "-4.17";
        QTest::newRow("exp -4 fixed") << 0.0001 << "0.0001";
        QTest::newRow("exp -5 scientific") << 0.00001 << "1e-05";
        QTest::newRow("exp -5 with digits") << 1.5e-5 << "1.5e-05";
        QTest::newRow("exp 15 fixed") << 1e15 << "1000000000000000.0";
        QTest::newRow("exp 16 scientific") << 1e16 << "1e+16";
        QTest::newRow("exp 16 with digits") << 1.5e16 << "1.5e+16";
        QTest::newRow("three digit exponent") << 1e-300 << "1e-300";
        QTest::newRow("largest") << std::numeric_limits<double>::max() << "1.7976931348623157e+308";
        QTest::newRow("denormal") << 5e-324 << "5e-324";
        QTest::newRow("third") << 1.0 / 3 << "0.3333333333333333";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan";
        QTest::newRow("inf") << inf << "inf";
        QTest::newRow("-inf") << -inf << "-inf";
    }
    void real_form() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(real_qtext(value), text);
        // Infinities and NaN are left out of the round trip; read_real_data and read_nan cover
        // reading them.
        if (std::isfinite(value)) {
            // The leading :: is needed: inside this class the plain name means the test slot,
            // which hides the free function.
            const auto back = ::read_real(text);
            QVERIFY(back);
            QCOMPARE(*back, value);
        }
    }

    // In rows marked false the value is a filler and is not compared.
    void read_real_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("plain") << "2.5" << true << 2.5;
        QTest::newRow("spaces") << "  -4 " << true << -4.0;
        QTest::newRow("plus") << "+3" << true << 3.0;
        QTest::newRow("exponent") << "1e1" << true << 10.0;
        QTest::newRow("leading dot") << ".5" << true << 0.5;
        QTest::newRow("inf") << "inf" << true << inf;
        QTest::newRow("-Infinity") << "-Infinity" << true << -inf;
        // Too large or too small is not an error: the text is a proper number, so it reads as
        // infinity or as 0.
        QTest::newRow("overflow") << "1e999" << true << inf;
        QTest::newRow("underflow") << "1e-400" << true << 0.0;
        // Being out of range must not cut the check of the rest of the text short; the whole
        // string has to be a number.
        QTest::newRow("junk after overflow") << "1e999junk" << false << 0.0;
        QTest::newRow("junk after underflow") << "1e-400zz" << false << 0.0;
        QTest::newRow("space inside overflow") << "1e999 5" << false << 0.0;
        // Found by fuzzing: a NUL byte after an out-of-range number.
        QTest::newRow("NUL after underflow") << QString::fromLatin1("1e-401\0", 7) << false << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("trailing junk") << "12kHz" << false << 0.0;
        QTest::newRow("double sign") << "--1" << false << 0.0;
        QTest::newRow("comma decimal") << "1,5" << false << 0.0;
        // C's strtod would accept this as 16, so the reader has to refuse hexadecimal itself.
        QTest::newRow("hex") << "0x10" << false << 0.0;
    }
    void read_real() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, value);
        const auto v = ::read_real(text);
        QCOMPARE(bool(v), valid);
        // An invalid result holds no value, so it must not be dereferenced.
        if (valid) QCOMPARE(*v, value);
    }

    // NaN is unequal to itself, so it gets isnan instead of a row in the table. The spaces and
    // mixed case in the text must not matter.
    void read_nan() { QVERIFY(std::isnan(*::read_real(QStringLiteral(" NaN ")))); }

    // Reads a real and drops its fraction. NaN, infinity and values beyond 64 bits have no whole
    // counterpart and count as invalid.
    void read_trunc_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("value");
        QTest::newRow("2.7") << "2.7" << true << qint64(2);
        // Toward zero gives -2; rounding down would give -3.
        QTest::newRow("-2.7 toward zero") << "-2.7" << true << qint64(-2);
        QTest::newRow("1024.9") << "1024.9" << true << qint64(1024);
        QTest::newRow("1e1") << "1e1" << true << qint64(10);
        QTest::newRow("0.5") << "0.5" << true << qint64(0);
        QTest::newRow("nan") << "nan" << false << qint64(0);
        QTest::newRow("inf") << "inf" << false << qint64(0);
        // The largest qint64 is about 9.2e18, and converting a larger double is undefined in C++,
        // so the range has to be checked first.
        QTest::newRow("huge") << "1e30" << false << qint64(0);
        QTest::newRow("letters") << "ten" << false << qint64(0);
    }
    void read_trunc() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint64, value);
        const auto v = ::read_trunc(text);
        QCOMPARE(bool(v), valid);
        if (valid) QCOMPARE(*v, value);
    }

    // Stricter than read_trunc: "88.5" is refused here, not cut to 88. Outer spaces and a single
    // sign are allowed.
    void read_integer_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("value");
        QTest::newRow("8888") << "8888" << true << qint64(8888);
        // A leading zero does not switch to octal; the text stays decimal.
        QTest::newRow("leading zero") << "08888" << true << qint64(8888);
        QTest::newRow("spaces and sign") << " -12 " << true << qint64(-12);
        QTest::newRow("plus") << "+5" << true << qint64(5);
        // Only one sign may stand before the digits, so stripping a plus and then parsing "-5"
        // would be wrong.
        QTest::newRow("plus then minus") << "+-5" << false << qint64(0);
        QTest::newRow("minus then plus") << "-+5" << false << qint64(0);
        QTest::newRow("two plus") << "++5" << false << qint64(0);
        QTest::newRow("real") << "88.5" << false << qint64(0);
        QTest::newRow("letters") << "http" << false << qint64(0);
    }
    void read_integer() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint64, value);
        const auto v = ::read_integer(text);
        QCOMPARE(bool(v), valid);
        if (valid) QCOMPARE(*v, value);
    }

    void parameter_text_remembers_origin() {
        ViewerParameters p;
        QCOMPARE(p.freq_offset.text(), QStringLiteral("9600"));
        QCOMPARE(p.amp_min.text(), QStringLiteral("0"));
        QCOMPARE(p.amp_max.text(), QStringLiteral("25"));
        QCOMPARE(p.freq_scale, 18.75);
        // The same value as the default, now from text: "9600" becomes "9600.0". The text
        // therefore depends on the origin and not on the value alone.
        p.freq_offset = RealParameter::from_text(9600);
        QCOMPARE(p.freq_offset.text(), QStringLiteral("9600.0"));
        p.amp_max = RealParameter::from_text(12.5);
        QCOMPARE(p.amp_max.text(), QStringLiteral("12.5"));
    }
};

// Plain functions need no application object, so the variant without one is enough.
QTEST_APPLESS_MAIN(TestNumberText)
#include "test_number_text.moc"
