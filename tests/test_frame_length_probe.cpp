// SPDX-License-Identifier: GPL-3.0-or-later
// The server's frame length found from the raw bytes of its stream: the
// spacing of the sync bytes, whatever the data holds.
#include <QRandomGenerator>
#include <QtTest>
#include <optional>

#include "sources/frame_length_probe.h"
#include "sources/spectrum_decoder.h"

namespace {
// What the bins of the frames hold.
enum class Data {
    spectrum,         // noise codes, about one in fifty a 127, at random bins
    bands_of_127,     // noise, and two bands of 127 at the same bins in every frame
    alternating_127,  // runs of 64 bins of 127 that change place from frame to frame
    carrier_127,      // noise, and a steady carrier: 127 at the same bin in every frame
    all_127,          // every bin 127
};

QByteArray frames(int count, int k, Data data, int garbage_every, int leading_garbage) {
    QRandomGenerator random(1234);
    const auto noise = [&random] {
        if (random.bounded(50) == 0) return char(FRAME_SYNC);
        const int code = int(random.bounded(255));
        return char(code < FRAME_SYNC ? code : code + 1);
    };
    // Bytes that are never 127, of random length.
    const auto garbage = [&random](int most) {
        QByteArray bytes(int(random.bounded(1, most + 1)), Qt::Uninitialized);
        for (char& b : bytes) b = char(random.bounded(127));
        return bytes;
    };
    QByteArray stream = leading_garbage ? garbage(leading_garbage) : QByteArray();
    for (int f = 0; f < count; ++f) {
        stream += char(FRAME_SYNC);
        for (int bin = 0; bin < k; ++bin) {
            switch (data) {
                case Data::spectrum:
                    stream += noise();
                    break;
                case Data::bands_of_127: {
                    const bool band =
                        (bin >= k / 8 && bin < k / 8 + 64) || (bin >= k / 2 && bin < k / 2 + 40);
                    stream += band ? char(FRAME_SYNC) : noise();
                    break;
                }
                case Data::alternating_127:
                    stream += (bin / 64 + f) % 2 == 0 ? char(FRAME_SYNC) : noise();
                    break;
                case Data::carrier_127:
                    stream += bin == k / 3 ? char(FRAME_SYNC) : noise();
                    break;
                case Data::all_127:
                    stream += char(FRAME_SYNC);
                    break;
            }
        }
        if (garbage_every && f % garbage_every == garbage_every - 1) stream += garbage(500);
    }
    return stream;
}
}  // namespace

class TestFrameLengthProbe : public QObject {
    Q_OBJECT
  private slots:
    void finds_the_server_length_data() {
        QTest::addColumn<int>("n");  // the viewer's length
        QTest::addColumn<int>("k");  // the server's
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("data");
        QTest::addColumn<int>("garbage_every");  // bytes after every n-th frame; 0: none
        QTest::addColumn<int>("leading_garbage");
        QTest::addColumn<int>("found");  // 0: no verdict
        const auto row = [](const char* name, int n, int k, int frames, Data data,
                            int garbage_every, int leading, int found) {
            QTest::newRow(name) << n << k << frames << int(data) << garbage_every << leading
                                << found;
        };
        const auto spectrum = Data::spectrum;
        row("K = N", 1024, 1024, 80, spectrum, 0, 0, 1024);
        row("K = 2N", 1024, 2048, 40, spectrum, 0, 0, 2048);
        row("K = N/2", 1024, 512, 160, spectrum, 0, 0, 512);
        row("K = 4N", 1024, 4096, 20, spectrum, 0, 0, 4096);
        row("K = 3N/4, not a power of two", 1024, 768, 100, spectrum, 0, 0, 768);
        row("K = 2N, small N", 64, 128, 600, spectrum, 0, 0, 128);
        row("K = 2N after leading garbage", 1024, 2048, 40, spectrum, 0, 3000, 2048);
        const auto bands = Data::bands_of_127;
        row("runs of 127 in the data, K = N", 1024, 1024, 80, bands, 0, 0, 1024);
        row("runs of 127 in the data, K = 2N", 1024, 2048, 40, bands, 0, 0, 2048);
        row("runs of 127 in the data, K = N/2", 1024, 512, 160, bands, 0, 0, 512);
        // Runs that move make chains at other steps too (from one run to the
        // next one over in the following frame).
        const auto moving = Data::alternating_127;
        row("runs of 127 changing place, K = N", 1024, 1024, 80, moving, 0, 0, 1024);
        row("runs of 127 changing place, K = 2N", 1024, 2048, 40, moving, 0, 0, 2048);
        row("a carrier at 127 in every frame, K = 2N", 1024, 2048, 40, Data::carrier_127, 0, 0,
            2048);
        row("every bin 127: nothing to tell", 1024, 1024, 80, Data::all_127, 0, 0, 0);
        row("garbage between some frames, K = 2N", 1024, 2048, 40, spectrum, 8, 0, 2048);
        row("garbage between some frames, K = N", 1024, 1024, 80, spectrum, 12, 0, 1024);
        // After every frame: no spacing holds, and nothing is claimed.
        row("garbage between every frame, K = N", 1024, 1024, 80, spectrum, 1, 0, 0);
        row("garbage between every frame, K = 2N", 1024, 2048, 40, spectrum, 1, 0, 0);
        row("too few frames to tell", 1024, 2048, 2, spectrum, 0, 0, 0);
    }
    void finds_the_server_length() {
        QFETCH(int, n);
        QFETCH(int, k);
        QFETCH(int, frames);
        QFETCH(int, data);
        QFETCH(int, garbage_every);
        QFETCH(int, leading_garbage);
        QFETCH(int, found);
        const QByteArray stream = ::frames(frames, k, Data(data), garbage_every, leading_garbage);
        // Whole, and in pieces of every size the socket may give.
        for (const int piece : {int(stream.size()), 1, 7, 1000, 65536}) {
            FrameLengthProbe probe(n);
            for (qsizetype at = 0; at < stream.size(); at += piece)
                probe.feed(stream.constData() + at, std::min<qsizetype>(piece, stream.size() - at));
            QVERIFY2(probe.server_bins().value_or(0) == found,
                     qPrintable(QStringLiteral("pieces of %1: found %2")
                                    .arg(piece)
                                    .arg(probe.server_bins().value_or(0))));
            QCOMPARE(probe.mismatch(), found != 0 && found != n);
        }
    }

    // A new N (or a new connection) starts over; the verdict follows the bytes.
    void set_bins_forgets() {
        const QByteArray stream = frames(40, 2048, Data::spectrum, 0, 0);
        FrameLengthProbe probe(1024);
        probe.feed(stream.constData(), stream.size());
        QVERIFY(probe.mismatch());
        probe.set_bins(2048);
        QVERIFY(!probe.server_bins());
        probe.feed(stream.constData(), stream.size());
        QCOMPARE(probe.server_bins(), std::optional<int>(2048));
        QVERIFY(!probe.mismatch());
        probe.clear();
        QVERIFY(!probe.server_bins());
    }
};

QTEST_APPLESS_MAIN(TestFrameLengthProbe)
#include "test_frame_length_probe.moc"
