// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>
#include <cmath>
#include <vector>

#include "sources/frame_assembler.h"
#include "sources/spectrum_decoder.h"

namespace {
// Checks, without sockets or a window, how stream bytes become spectrum rows. One half feeds code
// bytes to the decoder and compares levels and column order. The other half pushes byte streams
// through a FrameAssembler, cut in various places, and takes whole frames out again. The assembler
// finds a sync byte, counts off the bins that follow, and queues the frame without its sync byte,
// so expected frames here leave it out. Helper frames carry consecutive codes, which makes a lost,
// shifted or misordered byte show up.
QByteArray frame(int n, int first_code) {
    QByteArray f;
    f.append(char(FRAME_SYNC));
    for (int i = 0; i < n; ++i) f.append(char((first_code + i) % 256));
    return f;
}

// Widens the bytes to int so that a frame can be compared with a plain list of numbers.
std::vector<int> as_ints(const std::vector<std::uint8_t>& v) {
    return {v.begin(), v.end()};
}
}  // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data supplies the rows that
// the slot of the same name fetches, so column names and types must agree in both.
class TestStreamDecoding : public QObject {
    Q_OBJECT
  private slots:
    // A code splits into code % 8, the factor, and code / 8, the power of two. For 127 that is 7 *
    // 2^15 = 229376, giving 0.2 * log10(229376.1), about 1.0721. When the factor is 0 the power is
    // irrelevant and the level is 0.2 * log10(0.1) = -0.2.
    void decode_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("level");
        QTest::newRow("0") << 0 << 0.2 * std::log10(0.1);
        QTest::newRow("1") << 1 << 0.0082785370316450;
        QTest::newRow("8 has m 0") << 8 << -0.2;
        QTest::newRow("127") << 127 << 1.0721096;
        QTest::newRow("128 has m 0") << 128 << -0.2;
        QTest::newRow("200 has m 0") << 200 << -0.2;
        // Here m is 7 * 2^31 = 15032385536, which would overflow a 32-bit integer.
        QTest::newRow("255") << 255 << 2.0354056;
    }
    void decode() {
        QFETCH(int, code);
        QFETCH(double, level);
        // The literals in the table are rounded, some to seven decimals, hence an absolute
        // tolerance; the comparison with the formula below is much tighter.
        QVERIFY2(std::fabs(decode_level(std::uint8_t(code)) - level) < 5e-8,
                 qPrintable(QString::number(decode_level(std::uint8_t(code)), 'g', 17)));
        // The table is the formula in double precision, magnitudes beyond 32 bits included.
        const double m = double(code % 8) * std::pow(2.0, code / 8);
        QCOMPARE(decode_level(std::uint8_t(code)), 0.2 * std::log10(m + 0.1));
    }

    // The starting bin is n / 2 rounded up, modulo n. For n = 7 the columns show bins 4, 5, 6, 0,
    // 1, 2, 3, so bin 0 lands in column 3. Odd lengths and n = 1 are where a plain n / 2 would go
    // wrong or need wrapping.
    void centring_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("first_bin");  // bin in column 0
        QTest::newRow("1024") << 1024 << 512;
        QTest::newRow("7") << 7 << 4;
        QTest::newRow("1") << 1 << 0;
        QTest::newRow("2") << 2 << 1;
    }
    void centring() {
        QFETCH(int, n);
        QFETCH(int, first_bin);
        // Code byte 8*i+1 makes each bin's level distinct and increasing with i (i < 32).
        std::vector<std::uint8_t> codes(static_cast<size_t>(n));
        std::vector<double> levels_by_bin(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            // The low three bits stay within 1 to 7, so no bin falls to the shared level of m = 0,
            // and the largest code is 31 * 8 + 7 = 255, which still fits a byte. The codes repeat
            // after 32 * 7 = 224 bins.
            codes[size_t(i)] = std::uint8_t((i % 32) * 8 + 1 + (i / 32) % 7);
            levels_by_bin[size_t(i)] = decode_level(codes[size_t(i)]);
        }
        std::vector<double> out(static_cast<size_t>(n));
        decode_spectrum_frame(codes, out);
        for (int k = 0; k < n; ++k)
            QCOMPARE(out[size_t(k)], levels_by_bin[size_t((k + first_bin) % n)]);
    }

    void assembly_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QList<int>>("cuts");  // piece sizes; the rest is one piece
        QTest::addColumn<int>("frames");
        const QByteArray one = frame(8, 1);
        QTest::newRow("whole") << one << QList<int>{} << 1;
        QTest::newRow("two pieces") << one << QList<int>{4} << 1;
        QTest::newRow("five pieces") << one << QList<int>{1, 2, 1, 3} << 1;
        QTest::newRow("byte by byte") << one << QList<int>{1, 1, 1, 1, 1, 1, 1, 1} << 1;
        // The cut after two bytes falls inside the garbage, so the search for a sync byte has to
        // carry on across two feeds.
        QTest::newRow("leading garbage")
            << QByteArray("\x01\x02\x03", 3) + one << QList<int>{2} << 1;
        QTest::newRow("two frames in one read") << one + frame(8, 100) << QList<int>{} << 2;
        // Nine bytes complete the first frame; the five left over must not be counted as a queued
        // one.
        QTest::newRow("cut mid-frame") << one + frame(8, 50).left(5) << QList<int>{} << 1;
    }
    void assembly() {
        QFETCH(QByteArray, stream);
        QFETCH(QList<int>, cuts);
        QFETCH(int, frames);
        FrameAssembler a(8, 4);
        int pos = 0;
        for (int c : cuts) {
            // The return value is the number of bytes consumed, and skipped garbage counts as
            // consumed too.
            QCOMPARE(a.feed(stream.constData() + pos, c), qint64(c));
            pos += c;
        }
        a.feed(stream.constData() + pos, stream.size() - pos);
        QCOMPARE(a.queued_frames(), frames);
        std::vector<std::uint8_t> f;
        QVERIFY(a.take_frame(f));
        QCOMPARE(as_ints(f), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    }

    void sync_value_inside_frame_is_data() {
        // Bins hold 127 twice; the next frame must still start at its own sync byte.
        QByteArray s;
        // The stream reads as sync, 127 5 127, sync, 9 9 9. Restarting at a 127 inside the data
        // would shift both frames.
        s.append(char(127)).append(char(127)).append(char(5)).append(char(127));
        s.append(char(127)).append(char(9)).append(char(9)).append(char(9));
        FrameAssembler a(3, 4);
        a.feed(s);
        std::vector<std::uint8_t> f;
        QVERIFY(a.take_frame(f));
        QCOMPARE(as_ints(f), (std::vector<int>{127, 5, 127}));
        QVERIFY(a.take_frame(f));
        QCOMPARE(as_ints(f), (std::vector<int>{9, 9, 9}));
        QVERIFY(!a.take_frame(f));
    }

    void length_change_data() {
        QTest::addColumn<QByteArray>("before");  // fed while N is 8
        QTest::addColumn<int>("bins");           // then N becomes this
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QByteArrayList>("frames");  // what comes out, oldest first
        // An 8-byte frame whose data holds a 127 that looks like the start of a 4-byte frame.
        const QByteArray tricky = QByteArray::fromHex("7f 01 02 03 7f 05 06 07 08");
        const QByteArray four = QByteArray::fromHex("7f 0a 0b 0c 0d");
        QTest::newRow("same length keeps a half-built frame")
            << tricky.left(3) << 8 << tricky.mid(3) + tricky
            << QByteArrayList{tricky.mid(1), tricky.mid(1)};
        QTest::newRow("same length keeps queued frames")
            << tricky + tricky << 8 << QByteArray() << QByteArrayList{tricky.mid(1), tricky.mid(1)};
        QTest::newRow("new length skips the rest of the old frame")
            << tricky.left(3) << 4 << tricky.mid(3) + four << QByteArrayList{four.mid(1)};
        // All eight data bytes are still owed here, so the skip must use the old length; otherwise
        // the inner 127 would yield the false frame 05 06 07 08.
        QTest::newRow("new length right after a sync byte")
            << tricky.left(1) << 4 << tricky.mid(1) + four << QByteArrayList{four.mid(1)};
        // Nothing is owed once the old frame is complete. Skipping eight more bytes anyway would
        // swallow the new frame.
        QTest::newRow("new length between frames searches at once")
            << tricky << 4 << QByteArray("\x01", 1) + four << QByteArrayList{four.mid(1)};
        QTest::newRow("new length drops queued old frames")
            << tricky + tricky << 4 << four << QByteArrayList{four.mid(1)};
    }
    void length_change() {
        QFETCH(QByteArray, before);
        QFETCH(int, bins);
        QFETCH(QByteArray, after);
        QFETCH(QByteArrayList, frames);
        FrameAssembler a(8, 4);
        QCOMPARE(a.feed(before), qint64(before.size()));
        // The change comes between the two feeds, so the assembler must remember how much of the
        // old frame is outstanding.
        a.set_bins(bins);
        QCOMPARE(a.bins(), bins);
        // Byte by byte: where the pieces fall must not matter.
        for (char c : after) QCOMPARE(a.feed(&c, 1), qint64(1));
        QByteArrayList got;
        std::vector<std::uint8_t> f;
        while (a.take_frame(f))
            got << QByteArray(reinterpret_cast<const char*>(f.data()), qsizetype(f.size()));
        QCOMPARE(got, frames);
    }

    // With 4 bins and room for 2 frames, the limit is 2 * (4 + 1) = 10 bytes. A full queue
    // consumes nothing, so the caller has to keep refused bytes and offer them again from the same
    // offset, as the second feed of those five bytes does. Taking one frame frees room for exactly
    // five bytes.
    void queue_is_bounded() {
        FrameAssembler a(4, 2);
        QByteArray many;
        for (int i = 0; i < 10; ++i) many += frame(4, i * 4);
        const qint64 wanted = a.wanted();
        QCOMPARE(wanted, qint64(10));  // two frames with their sync bytes
        QCOMPARE(a.feed(many.constData(), wanted), wanted);
        QCOMPARE(a.queued_frames(), 2);
        QCOMPARE(a.wanted(), qint64(0));
        QCOMPARE(a.feed(many.constData() + wanted, 5), qint64(0));
        std::vector<std::uint8_t> f;
        QVERIFY(a.take_frame(f));
        QCOMPARE(int(f[0]), 0);
        QCOMPARE(a.wanted(), qint64(5));
        a.feed(many.constData() + wanted, 5);
        QVERIFY(a.take_frame(f));
        QCOMPARE(int(f[0]), 4);
        QVERIFY(a.take_frame(f));
        QCOMPARE(int(f[0]), 8);
    }

    // Newest frame only: everything is read, the newest whole frame kept,
    // the older ones counted as dropped; off again, the queue is bounded as before.
    void newest_only_keeps_the_newest() {
        FrameAssembler a(4, 2);
        QByteArray many;
        for (int i = 0; i < 10; ++i) many += frame(4, i * 4);
        // Twelve bytes are offered and ten taken, so the next feed resumes at offset 10, not 12.
        QCOMPARE(a.feed(many.constData(), 12), qint64(10));  // the queue is full
        QCOMPARE(a.queued_frames(), 2);
        a.set_newest_only(true);
        QCOMPARE(a.queued_frames(), 1);
        QCOMPARE(a.dropped(), quint64(1));
        QVERIFY(a.wanted() >= many.size());  // never holds the stream back
        QCOMPARE(a.feed(many.constData() + 10, many.size() - 10), qint64(many.size() - 10));
        QCOMPARE(a.completed(), quint64(10));
        // One frame was dropped on switching the mode, then each of the eight later frames
        // replaced the one before it: 1 + 8 = 9.
        QCOMPARE(a.dropped(), quint64(9));
        std::vector<std::uint8_t> f;
        QVERIFY(a.take_frame(f));
        QCOMPARE(int(f[0]), 36);  // the tenth frame
        QVERIFY(!a.take_frame(f));

        a.set_newest_only(false);
        QCOMPARE(a.feed(many), qint64(10));  // two frames' worth, as before
        QCOMPARE(a.queued_frames(), 2);
        QCOMPARE(a.wanted(), qint64(0));
    }
};

// No application object is created, since nothing here needs an event loop or widgets.
QTEST_APPLESS_MAIN(TestStreamDecoding)
#include "test_stream_decoding.moc"
