// SPDX-License-Identifier: GPL-3.0-or-later
// The server's I/Q path without sockets: sample readers, windows, the FFT
// against a direct DFT, averaging, encoding and the pacing of frames.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "sources/spectrum_decoder.h"
#include "tools/code_encoder.h"
#include "tools/fft_power_spectrum.h"
#include "tools/file_sample_input.h"
#include "tools/iq_frame_producer.h"
#include "tools/sample_format.h"
#include "tools/sample_server_protocol.h"
#include "tools/spectrum_frame_maker.h"

using cd = std::complex<double>;
// Lets Qt Test carry these types in data columns, where addColumn() stores them and QFETCH reads
// them back. The macro has to stand at global scope, hence its place before the namespace.
Q_DECLARE_METATYPE(SampleFormat)
Q_DECLARE_METATYPE(WindowKind)
Q_DECLARE_METATYPE(Pacing)
Q_DECLARE_METATYPE(std::vector<cd>)

namespace {
// Takes int so that values above 127 can be written plainly; char(v) keeps the low eight bits.
QByteArray bytes_of(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values) b += char(v);
    return b;
}

QByteArray le_float(float f) {
    // Works on the bit pattern, so the lowest byte comes first on any machine: 0.25 is 0x3e800000
    // and gives 00 00 80 3e.
    const auto bits = std::bit_cast<std::uint32_t>(f);
    QByteArray b;
    for (int i = 0; i < 4; ++i) b += char(bits >> (8 * i));
    return b;
}

// Written out from the textbook definitions, independently of the server's code.
std::vector<double> reference_window(WindowKind kind, int n) {
    std::vector<double> w(size_t(n), 1.0);
    // The Hann formula would give 0 for a single sample, and direct_dft_power() would then divide
    // by a zero sum.
    if (n == 1) return w;
    for (int i = 0; i < n; ++i) {
        // Dividing by n and not by n - 1 makes the window periodic: Hann with n = 4 is 0, 0.5, 1,
        // 0.5, without a closing zero.
        const double t = double(i) / n;
        w[size_t(i)] = kind == WindowKind::hann
                           ? std::pow(std::sin(std::numbers::pi * t), 2)
                           : 0.35875 - 0.48829 * std::cos(2 * std::numbers::pi * t) +
                                 0.14128 * std::cos(4 * std::numbers::pi * t) -
                                 0.01168 * std::cos(6 * std::numbers::pi * t);
    }
    return w;
}

// |sum x_n w_n e^(-2 pi i k n / N)|^2 / (sum w)^2 for every k.
std::vector<double> direct_dft_power(const std::vector<cd>& x, const std::vector<double>& w) {
    const size_t n = x.size();
    double wsum = 0;
    for (double v : w) wsum += v;
    std::vector<double> power(n);
    for (size_t k = 0; k < n; ++k) {
        cd sum = 0;
        // k * i % n takes whole turns off the phase while it is still an integer, which keeps
        // rounding errors small: for n = 64 and k = i = 63, 3969 becomes 1. The comparison to
        // 1e-12 depends on such care.
        for (size_t i = 0; i < n; ++i)
            sum += x[i] * w[i] * std::polar(1.0, -2 * std::numbers::pi * double(k * i % n) / n);
        // std::norm() is the squared magnitude, so the sum of the weights is squared as well.
        power[k] = std::norm(sum) / (wsum * wsum);
    }
    return power;
}

// Negative cycles turn the other way and stand for frequencies below the centre. first_sample lets
// one block carry on the phase of a longer signal.
std::vector<cd> tone(int n, double cycles_per_block, double amplitude, int first_sample = 0) {
    std::vector<cd> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[size_t(i)] =
            std::polar(amplitude, 2 * std::numbers::pi * cycles_per_block * (first_sample + i) / n);
    return x;
}

// cu8 bytes of the samples (clipped to the 8-bit range).
QByteArray to_cu8(const std::vector<cd>& x) {
    QByteArray b;
    for (const cd& v : x)
        for (double c : {v.real(), v.imag()})
            b += char(std::clamp(std::lround(c * 127.5 + 127.5), 0L, 255L));
    return b;
}

// Byte 0 is the sync byte, so bin k is at frame[1 + k] and there is one bin fewer than bytes. The
// codes are compared by the magnitudes they stand for, not by their raw values. On a tie the
// lowest bin wins.
int strongest_bin(const QByteArray& frame) {
    int best = 0;
    for (int k = 1; k < frame.size() - 1; ++k)
        if (code_magnitude(std::uint8_t(frame[1 + k])) >
            code_magnitude(std::uint8_t(frame[1 + best])))
            best = k;
    return best;
}
}  // namespace

// The tests share no state: each builds its own inputs, folders and objects, so any of them can be
// run alone.
class TestIqSpectrum : public QObject {
    Q_OBJECT
  private slots:
    void converts_samples_data() {
        QTest::addColumn<SampleFormat>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::vector<cd>>("expected");
        // 0 and 255 are the ends of the range. No code is exactly zero: 127 and 128 lie half a
        // step below and above it.
        QTest::newRow("cu8 extremes and middle")
            << SampleFormat::cu8 << bytes_of({0, 255, 127, 128})
            << std::vector<cd>{{-1, 1}, {-0.5 / 127.5, 0.5 / 127.5}};
        QTest::newRow("cu8 trailing odd byte ignored")
            << SampleFormat::cu8 << bytes_of({255, 0, 7}) << std::vector<cd>{{1, -1}};
        // The divisor is 32768: 0x8000 gives exactly -1, but the largest value, 0x7fff, stays just
        // below 1.
        QTest::newRow("cs16 little-endian")
            << SampleFormat::cs16 << bytes_of({0x00, 0x80, 0xff, 0x7f, 0x01, 0x00, 0xff, 0xff})
            << std::vector<cd>{{-1, 32767 / 32768.0}, {1 / 32768.0, -1 / 32768.0}};
        QTest::newRow("cs16 partial sample ignored")
            << SampleFormat::cs16 << bytes_of({0x00, 0x40, 0x00, 0xc0, 0x12, 0x34})
            << std::vector<cd>{{0.5, -0.5}};
        // Floats are taken as they are: -3.5 is neither scaled nor clipped to full scale.
        QTest::newRow("cf32 little-endian")
            << SampleFormat::cf32 << le_float(0.25f) + le_float(-3.5f)
            << std::vector<cd>{{0.25, -3.5}};
    }
    void converts_samples() {
        QFETCH(SampleFormat, format);
        QFETCH(QByteArray, bytes);
        QFETCH(std::vector<cd>, expected);
        // There is room for more samples than any row holds, and the marker 99 shows where the
        // writing stopped.
        std::vector<cd> out(8, cd(99, 99));
        const auto count = convert_samples(
            format, std::as_bytes(std::span(bytes.constData(), size_t(bytes.size()))), out);
        QCOMPARE(count, expected.size());
        for (size_t i = 0; i < count; ++i) QCOMPARE(out[i], expected[i]);
        QCOMPARE(out[count], cd(99, 99));  // nothing written past the whole samples
    }

    void fft_matches_direct_dft_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<WindowKind>("window");
        // The sizes cover a single sample, odd lengths and powers of two, which FFT algorithms
        // split up in different ways.
        for (int n : {1, 2, 3, 8, 15, 64})
            for (WindowKind w : {WindowKind::hann, WindowKind::blackman_harris})
                QTest::addRow("N %d %s", n, window_kind_name(w)) << n << w;
    }
    void fft_matches_direct_dft() {
        QFETCH(int, n);
        QFETCH(WindowKind, window);
        // Seeded with the size, so a failure can be repeated and both windows get the same
        // samples.
        std::mt19937 rng(n);
        std::normal_distribution<double> g;
        std::vector<cd> x(static_cast<size_t>(n));
        for (cd& v : x) v = {g(rng), g(rng)};
        FftPowerSpectrum fft(n, window);
        // The windows are compared first, so a later difference in power points to the transform
        // or its scaling.
        const auto w = reference_window(window, n);
        for (int i = 0; i < n; ++i)
            QVERIFY(std::abs(fft.window()[size_t(i)] - w[size_t(i)]) < 1e-15);
        std::vector<double> power(size_t(n), 0.0);
        fft.add_power(x, power);
        const auto expected = direct_dft_power(x, w);
        // The tolerance is measured against the strongest bin, not each bin's own power. A bin
        // close to zero holds mostly rounding errors of the large ones and could miss a relative
        // limit of its own.
        double largest = 0;
        for (double p : expected) largest = std::max(largest, p);
        for (int k = 0; k < n; ++k)
            QVERIFY2(std::abs(power[size_t(k)] - expected[size_t(k)]) <= 1e-12 * largest,
                     qPrintable(QString("bin %1: %2 vs %3")
                                    .arg(k)
                                    .arg(power[size_t(k)], 0, 'g', 17)
                                    .arg(expected[size_t(k)], 0, 'g', 17)));
    }

    // A full-scale tone on a bin has power 1 there, whatever the window;
    // negative frequencies land in the upper half of the bins.
    void tone_power_and_bin_data() {
        QTest::addColumn<WindowKind>("window");
        QTest::addColumn<double>("cycles");
        QTest::addColumn<int>("bin");
        QTest::newRow("hann +1/8") << WindowKind::hann << 128.0 << 128;
        // -256 cycles in 1024 samples is a quarter of the sample rate below the centre and lands
        // on bin 1024 - 256 = 768.
        QTest::newRow("hann -1/4") << WindowKind::hann << -256.0 << 768;
        QTest::newRow("blackman-harris +1/8") << WindowKind::blackman_harris << 128.0 << 128;
        QTest::newRow("blackman-harris dc") << WindowKind::blackman_harris << 0.0 << 0;
    }
    void tone_power_and_bin() {
        QFETCH(WindowKind, window);
        QFETCH(double, cycles);
        QFETCH(int, bin);
        FftPowerSpectrum fft(1024, window);
        std::vector<double> power(1024, 0.0);
        fft.add_power(tone(1024, cycles, 0.5), power);
        // Power is the square of the amplitude: 0.5 * 0.5 = 0.25.
        QVERIFY(std::abs(power[size_t(bin)] - 0.25) < 1e-12);
        const auto peak = std::max_element(power.begin(), power.end()) - power.begin();
        QCOMPARE(int(peak), bin);
    }

    // Three blocks make a frame, so add_block() must return true on the third call only. frame()
    // and power() are read then, before the next block goes in.
    void averages_and_encodes_frames() {
        const int n = 64;
        // As a power ratio, 60 dB is 10^(60 / 10) = 1e6, the factor applied before
        // encode_magnitude() below.
        const double scale_db = 60;
        SpectrumFrameMaker maker(n, WindowKind::hann, 3, scale_db);
        QVERIFY(!maker.add_block(tone(n, 5, 1.0)));
        QVERIFY(!maker.add_block(tone(n, 5, 0.5)));
        QVERIFY(maker.add_block(tone(n, 9, 1.0)));
        const auto& frame = maker.frame();
        QCOMPARE(frame.size(), size_t(n + 1));
        QCOMPARE(frame[0], FRAME_SYNC);
        // Mean power: bin 5 (1 + 0.25) / 3, bin 9 1 / 3.
        QVERIFY(std::abs(maker.power()[5] - 1.25 / 3) < 1e-12);
        QVERIFY(std::abs(maker.power()[9] - 1.0 / 3) < 1e-12);
        // The sync byte shifts the bins by one, so bin k is found in byte k + 1.
        for (int k = 0; k < n; ++k)
            QCOMPARE(frame[size_t(k) + 1], encode_magnitude(maker.power()[size_t(k)] * 1e6));
        // The next frame starts from nothing.
        QVERIFY(!maker.add_block(tone(n, 9, 1.0)));
        QVERIFY(!maker.add_block(tone(n, 9, 1.0)));
        QVERIFY(maker.add_block(tone(n, 9, 1.0)));
        QVERIFY(std::abs(maker.power()[9] - 1.0) < 1e-12);
        // The Hann window spreads a tone on a bin to one neighbour on each side only, so bin 9
        // leaves nothing but rounding errors in bin 5. A remainder of the first frame would be far
        // above this limit.
        QVERIFY(maker.power()[5] < 1e-20);
    }

    // A header has twelve bytes: four letters and two 32-bit numbers with the high byte first. The
    // invalid rows have other letters or stop after eight bytes.
    void sample_server_header_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<uint>("tuner");
        QTest::addColumn<uint>("gains");
        QTest::newRow("R820T, 29 gains")
            << QByteArray("RTL0") + bytes_of({0, 0, 0, 5, 0, 0, 0, 29}) << true << 5u << 29u;
        QTest::newRow("big-endian values")
            << QByteArray("RTL0") + bytes_of({1, 2, 3, 4, 0, 0, 1, 0}) << true << 0x01020304u
            << 256u;
        QTest::newRow("other magic")
            << QByteArray("RTL1") + bytes_of({0, 0, 0, 5, 0, 0, 0, 29}) << false << 0u << 0u;
        QTest::newRow("short") << QByteArray("RTL0") + bytes_of({0, 0, 0, 5}) << false << 0u << 0u;
    }
    void sample_server_header() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        const auto header = sample_server::parse_header(bytes);
        QCOMPARE(header.has_value(), valid);
        // A rejected header leaves the optional empty, and it must not be read. The tuner and
        // gains columns of those rows are therefore never compared.
        if (!valid) return;
        QTEST(uint(header->tuner_type), "tuner");
        QTEST(uint(header->gain_count), "gains");
    }

    // A command is one code byte and a 32-bit value, high byte first: 100000000 is 0x05f5e100 and
    // follows the code 1.
    void sample_server_commands() {
        QCOMPARE(sample_server::command(sample_server::set_frequency, 100000000),
                 bytes_of({0x01, 0x05, 0xf5, 0xe1, 0x00}));
        QCOMPARE(sample_server::command(sample_server::set_sample_rate, 2400000),
                 bytes_of({0x02, 0x00, 0x24, 0x9f, 0x00}));
    }

    // A looping file is taken as whole samples: a stray byte at its end is never read.
    void file_loops_over_whole_samples() {
        QTemporaryDir dir;
        const QString path = dir.filePath("samples.cs16");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes_of({1, 2, 3, 4, 5, 6, 7, 8, 9}));  // two cs16 samples and a stray byte
        f.close();
        // The second argument is the size of a sample in bytes, 4 for a pair of 16-bit values. Of
        // the nine bytes in the file, eight are used.
        FileSampleInput input(path, 4, true);
        QCOMPARE(input.open(), QString());
        QVERIFY(input.is_file());
        QByteArray got;
        // Five bytes are no whole number of samples, so reads end inside a sample and meet the
        // wrap at byte 8 from different positions.
        char buf[5];
        while (got.size() < 20) {
            // A read may give less than was asked for, hence the loop. The limit stops it at
            // exactly 20 bytes, because the skip below counts on the position 20 % 8 = 4.
            const qint64 n = input.read(buf, std::min<qint64>(sizeof buf, 20 - got.size()));
            // Without this check a read that keeps giving 0 would leave the loop running for ever.
            QVERIFY(n > 0);
            got += QByteArray(buf, n);
        }
        QCOMPARE(got.left(20),
                 bytes_of({1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4}));
        // Skipping wraps round as well: from byte 4 (after 20 read), 13 on is byte 1.
        QCOMPARE(input.skip(13), 13);
        QCOMPARE(input.read(buf, 1), 1);
        // The position is (4 + 13) % 8 = 1, and that byte of the file holds 2.
        QCOMPARE(buf[0], char(2));
        QVERIFY(!input.at_end());
    }

    void file_ends_without_loop_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("no loop") << bytes_of({1, 2, 3, 4, 5}) << false << bytes_of({1, 2, 3, 4});
        // With no whole sample to repeat, looping cannot go on. The input must come to its end
        // instead of giving nothing for ever.
        QTest::newRow("empty, loop") << QByteArray() << true << QByteArray();
        QTest::newRow("shorter than a sample, loop") << bytes_of({1, 2, 3}) << true << QByteArray();
    }
    void file_ends_without_loop() {
        QFETCH(QByteArray, content);
        QFETCH(bool, loop);
        QTemporaryDir dir;
        QFile f(dir.filePath("s"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        FileSampleInput input(f.fileName(), 4, loop);
        QCOMPARE(input.open(), QString());
        QByteArray got;
        char buf[64];
        // Ten reads are more than any row needs: after the end, further reads must add nothing and
        // set no error.
        for (int i = 0; i < 10; ++i) got += QByteArray(buf, input.read(buf, sizeof buf));
        QTEST(got, "expected");
        QVERIFY(input.at_end());
        QVERIFY(input.error().isEmpty());
    }

    void file_open_errors() {
        QTemporaryDir dir;
        // open() returns its error as text, and an empty string means success. Only the fixed part
        // of each message is compared, since the path differs from run to run.
        FileSampleInput missing(dir.filePath("none"), 2, false);
        QVERIFY(missing.open().startsWith("Cannot open "));
        FileSampleInput folder(dir.path(), 2, false);
        QVERIFY(folder.open().endsWith(" is a folder"));
    }

    // A pipe is read without blocking: nothing there gives 0 and ready()
    // follows when the writer writes; its end is the input's end.
    void pipe_reads_without_blocking() {
        QTemporaryDir dir;
        const QByteArray fifo = dir.filePath("fifo").toLocal8Bit();
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        // On Linux, O_RDWR opens a FIFO at once, whereas O_WRONLY with O_NONBLOCK fails while
        // nobody reads. It also means that a writer exists before the input opens the pipe, so the
        // first read finds it empty and not ended.
        const int writer = ::open(fifo.constData(), O_RDWR | O_NONBLOCK);
        QVERIFY(writer >= 0);
        // Looping is asked for, but a pipe cannot be rewound: at_end() must still become true once
        // the writer has gone.
        FileSampleInput input(QString::fromLocal8Bit(fifo), 2, true);
        QCOMPARE(input.open(), QString());
        const int w = writer;
        QVERIFY(!input.is_file());
        char buf[16];
        // A result of 0 can mean "nothing yet" or "the end"; at_end() tells them apart.
        QCOMPARE(input.read(buf, sizeof buf), 0);
        QVERIFY(!input.at_end());
        QSignalSpy ready(&input, &SampleInput::ready);
        QCOMPARE(::write(w, "abc", 3), 3);
        // The waiting macro runs the event loop, which the notification from the pipe needs to get
        // through.
        QTRY_COMPARE(ready.count(), 1);
        // All three bytes arrive although a sample has two. A pipe is not cut to whole samples as
        // a file is.
        QCOMPARE(input.read(buf, sizeof buf), 3);
        QCOMPARE(QByteArray(buf, 3), QByteArray("abc"));
        QCOMPARE(input.skip(1), 0);  // nothing left to drop yet
        ::close(w);
        // Closing the last writer wakes the reader once more, and the read that follows finds the
        // end. More than one further signal is allowed.
        QTRY_VERIFY(ready.count() >= 2);
        QCOMPARE(input.read(buf, sizeof buf), 0);
        QVERIFY(input.at_end());
        QVERIFY(input.error().isEmpty());
    }

    // Frame k starts at sample floor(k * step): with the frames pacing every
    // block is used in turn (a looping file goes round), with a sample rate
    // three blocks per frame period, two of them are skipped.
    void frames_start_where_the_pacing_says_data() {
        QTest::addColumn<Pacing>("pacing");
        // Counted in blocks per frame period, not in hertz: the test turns 3.0 into 3 * 16 * 1000
        // = 48000 samples a second.
        QTest::addColumn<double>("sample_rate");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<QList<int>>("bins");
        QTest::newRow("frames, loop")
            << Pacing::frames << 1.0 << true << QList<int>{0, 1, 2, 3, 4, 5, 0, 1, 2};
        QTest::newRow("frames, no loop")
            << Pacing::frames << 1.0 << false << QList<int>{0, 1, 2, 3, 4, 5};
        // The frames start at blocks 0, 3, 6, 9 and 12. The file has six blocks, so these are 0,
        // 3, 0, 3, 0.
        QTest::newRow("sample rate, every third block")
            << Pacing::sample_rate << 3.0 << true << QList<int>{0, 3, 0, 3, 0};
    }
    void frames_start_where_the_pacing_says() {
        QFETCH(Pacing, pacing);
        QFETCH(double, sample_rate);
        QFETCH(bool, loop);
        QFETCH(QList<int>, bins);
        const int n = 16;
        // Block j carries a tone on bin j.
        QTemporaryDir dir;
        QFile f(dir.filePath("tones.cu8"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The strongest bin of a frame thus tells which block it was made from. An amplitude of
        // 0.9 stays within the 8-bit range.
        for (int j = 0; j < 6; ++j) f.write(to_cu8(tone(n, j, 0.9, j * n)));
        f.close();
        FileSampleInput input(f.fileName(), 2, loop);
        QCOMPARE(input.open(), QString());
        IqSpectrumSettings settings;
        settings.bins = n;
        settings.frames_per_second = 1000;
        settings.sample_rate = sample_rate * n * settings.frames_per_second;
        settings.pacing = pacing;
        settings.scale_db = 40;
        IqFrameProducer producer(input, settings);
        QList<int> got;
        connect(&producer, &IqFrameProducer::frame_ready, this, [&](const QByteArray& frame) {
            QCOMPARE(frame.size(), n + 1);
            // A looping input goes on sending frames. Those beyond the expected number are
            // dropped, or the sizes compared below might never be seen equal.
            if (got.size() < bins.size()) got << strongest_bin(frame);
        });
        QSignalSpy finished(&producer, &IqFrameProducer::finished);
        producer.start();
        // Either event ends the wait. If an input finishes with too few frames, the comparison
        // below shows at once which ones came.
        QTRY_VERIFY(got.size() == bins.size() || finished.count() == 1);
        QCOMPARE(got, bins);
        // finished() belongs to an input that ends; with a looping file it must not have come.
        QCOMPARE(finished.count() == 1, !loop);
    }
};

QTEST_GUILESS_MAIN(TestIqSpectrum)
#include "test_iq_spectrum.moc"
