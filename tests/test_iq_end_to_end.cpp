// SPDX-License-Identifier: GPL-3.0-or-later
// Known signals end to end: I/Q samples with tones at +1/8 and -1/4 of the
// sample rate and a third one 20 dB weaker go through the real server, from a
// file, a pipe or a network sample server, to the real viewer over loopback;
// the peaks must land in the history columns of their frequencies (after the
// viewer's centring) at the right levels.
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>

#include "program_fixture.h"
#include "server_process.h"

namespace {
constexpr int kBins = 1024;  // the viewer's start value
constexpr double kRate = 1024000;
constexpr int kPeriodSamples = 16;  // every tone repeats after this many samples

struct Tone {
    double fraction;  // of the sample rate, negative below the centre
    double amplitude;
};
const Tone kTones[] = {{1.0 / 8, 0.3}, {-1.0 / 4, 0.3}, {5.0 / 16, 0.03}};

// Tones plus a little Gaussian noise (it also dithers the 8-bit samples).
std::vector<std::complex<double>> signal(int count) {
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<std::complex<double>> x(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::complex<double> v(noise(rng), noise(rng));
        for (const Tone& t : kTones)
            v += std::polar(t.amplitude, 2 * std::numbers::pi * t.fraction * (i % kPeriodSamples));
        x[size_t(i)] = v;
    }
    return x;
}

QByteArray encode(const std::vector<std::complex<double>>& x, const QString& format) {
    QByteArray b;
    for (const auto& v : x)
        for (double c : {v.real(), v.imag()}) {
            if (format == "cu8") {
                b += char(std::clamp(std::lround(c * 127.5 + 127.5), 0L, 255L));
            } else if (format == "cs16") {
                const auto s = std::uint16_t(std::int16_t(std::lround(c * 32767)));
                b += char(s & 0xff);
                b += char(s >> 8);
            } else {
                const auto bits = std::bit_cast<std::uint32_t>(float(c));
                for (int i = 0; i < 4; ++i) b += char(bits >> (8 * i));
            }
        }
    return b;
}

// Column of a frequency in the viewer's centred row: the centre at N/2.
int column_of(double fraction) {
    return kBins / 2 + int(std::lround(fraction * kBins));
}

// Level of a tone of this amplitude: power in dB full scale plus the
// server's 100 dB, as 0.2 * log10(magnitude).
double level_of(double amplitude) {
    return 0.2 * (2 * std::log10(amplitude) + 10);
}

// A network radio on loopback playing the sample-server protocol: the
// RTL0 header, then cu8 samples in real time; it records the commands.
class TestRadio : public QObject {
  public:
    explicit TestRadio(const QByteArray& samples) : samples_(samples) {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            peer_ = server_.nextPendingConnection();
            QByteArray header("RTL0");
            header += QByteArray("\0\0\0\x05\0\0\0\x1d", 8);  // R820T, 29 gains
            peer_->write(header);
            connect(peer_, &QTcpSocket::readyRead, this, [this] { commands += peer_->readAll(); });
            timer_.start(10);
        });
        connect(&timer_, &QTimer::timeout, this, [this] {
            // 10 ms of samples per tick, 2 bytes each.
            const qsizetype chunk = qsizetype(kRate / 100) * 2;
            if (peer_->bytesToWrite() > 4 * chunk) return;
            QByteArray bytes;
            while (bytes.size() < chunk) {
                const qsizetype take = std::min(chunk - bytes.size(), samples_.size() - at_);
                bytes += samples_.mid(at_, take);
                at_ = (at_ + take) % samples_.size();
            }
            peer_->write(bytes);
        });
    }
    quint16 port() const { return server_.serverPort(); }
    QByteArray commands;

  private:
    QByteArray samples_;
    QTcpServer server_;
    QTcpSocket* peer_ = nullptr;
    QTimer timer_;
    qsizetype at_ = 0;
};
}  // namespace

class TestIqEndToEnd : public QObject {
    Q_OBJECT
  private slots:
    void tones_land_in_their_columns_data() {
        QTest::addColumn<QString>("source");  // file, pipe or radio
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("cu8 file") << "file"
                                  << "cu8" << QStringList{};
        QTest::newRow("cs16 file") << "file"
                                   << "cs16" << QStringList{};
        QTest::newRow("cf32 file, Blackman-Harris, average 4")
            << "file"
            << "cf32" << QStringList{"--window", "blackman-harris", "--average", "4"};
        QTest::newRow("cu8 pipe") << "pipe"
                                  << "cu8" << QStringList{};
        QTest::newRow("cu8 network sample server")
            << "radio"
            << "cu8" << QStringList{"--frequency", "100000000", "--gain", "20.7"};
    }
    void tones_land_in_their_columns() {
        QFETCH(QString, source);
        QFETCH(QString, format);
        QFETCH(QStringList, options);
        // 1024 periods of the tones: whole samples of every format, and a
        // file that loops without a seam.
        const QByteArray samples = encode(signal(kPeriodSamples * 1024), format);
        QTemporaryDir dir;
        std::unique_ptr<TestRadio> radio;
        QStringList args{"--bins", QString::number(kBins), "--fps",
                         "50",     "--sample-rate",        QString::number(kRate, 'f', 0)};
        if (source == "file") {
            QFile f(dir.filePath("tones." + format));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(samples);
            f.close();
            args << "--input" << f.fileName() << "--format" << format << "--loop";
        } else if (source == "pipe") {
            args << "--input"
                 << "-"
                 << "--format" << format;
        } else {
            radio = std::make_unique<TestRadio>(samples);
            args << "--sample-server" << QString("127.0.0.1:%1").arg(radio->port());
        }
        ServerProcess server;
        QVERIFY(server.start(args + options));

        ProgramFixture f;
        f.start();
        f.ui().sampling_period = 20;
        f.find<QLineEdit>("IP_edit")->setText("127.0.0.1");
        f.find<QLineEdit>("socket_edit")->setText(QString::number(server.port));
        QTest::mouseClick(f.find<QPushButton>("connect_button"), Qt::LeftButton);
        QVERIFY(server.wait_for_output("Client connected"));
        if (source == "pipe") {
            // Twelve frame periods of samples (50 frames/s), the pipe kept open.
            for (int i = 0; i < 12 * 20480 / (kPeriodSamples * 1024); ++i)
                server.process.write(samples);
        }
        QTRY_VERIFY_WITH_TIMEOUT(f.ui().waterfall.pushes() >= 6, 10000);
        QTest::mouseClick(f.find<QPushButton>("stop_button"), Qt::LeftButton);

        const int strong1 = column_of(kTones[0].fraction);  // 640
        const int strong2 = column_of(kTones[1].fraction);  // 256
        const int weak = column_of(kTones[2].fraction);     // 832
        QCOMPARE(strong1, 640);
        QCOMPARE(strong2, 256);
        for (int r = 0; r < 6; ++r) {
            std::vector<double> row(kBins);
            for (int c = 0; c < kBins; ++c) row[size_t(c)] = f.ui().waterfall.at(r, c);
            const QString where = QString("row %1").arg(r);
            // Levels within the code byte's resolution (about 1 dB, 0.02 in level).
            QVERIFY2(std::abs(row[size_t(strong1)] - level_of(0.3)) < 0.03, qPrintable(where));
            QVERIFY2(std::abs(row[size_t(strong2)] - row[size_t(strong1)]) < 0.03,
                     qPrintable(where));
            const double weaker = row[size_t(strong1)] - row[size_t(weak)];
            QVERIFY2(std::abs(weaker - 0.4) < 0.04,
                     qPrintable(where + QString(": 20 dB weaker is %1").arg(weaker)));
            // Nothing else comes near: no mirror image, no tone in a wrong column.
            for (int c = 0; c < kBins; ++c) {
                const bool near_tone = std::abs(c - strong1) <= 3 || std::abs(c - strong2) <= 3 ||
                                       std::abs(c - weak) <= 3;
                if (!near_tone)
                    QVERIFY2(row[size_t(c)] < row[size_t(weak)] - 0.3,
                             qPrintable(where + QString(": column %1 at %2, weak tone %3")
                                                    .arg(c)
                                                    .arg(row[size_t(c)])
                                                    .arg(row[size_t(weak)])));
            }
        }
        if (radio) {
            // Sample rate, frequency, manual gain mode, gain in tenths of a dB.
            const QByteArray expected =
                QByteArray("\x02\x00\x0f\xa0\x00", 5) + QByteArray("\x01\x05\xf5\xe1\x00", 5) +
                QByteArray("\x03\x00\x00\x00\x01", 5) + QByteArray("\x04\x00\x00\x00\xcf", 5);
            QCOMPARE(radio->commands.toHex(' '), expected.toHex(' '));
            QVERIFY(server.wait_for_output("tuner R820T, 29 gain steps"));
        }
    }
};

QTEST_MAIN(TestIqEndToEnd)
#include "test_iq_end_to_end.moc"
