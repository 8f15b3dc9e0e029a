// SPDX-License-Identifier: GPL-3.0-or-later
// A server that offers a hundred frames per reception tick for half a minute:
// TCP flow control must hold it back, so the program's resident memory stays
// flat, every row is the next frame, and the event loop is never held up.
// LUMARIS_FAST_SERVER_SECONDS sets the length (default 30).
#include <QLabel>
#include <QLineEdit>

#include <chrono>
#include <thread>

#include "program_fixture.h"
#include "support/lateness_probe.h"
#include "support/loopback_server.h"
#include "support/memory_use.h"
#include "support/row_recorder.h"
#include "support/sequence_frames.h"

namespace {
// Both limits are inclusive. Lateness is judged by the probe's worst_ms(); the figure that
// includes waits for a CPU is only logged.
constexpr double max_lateness_ms = 50;
constexpr double max_growth_mb = 10;

}  // namespace

class TestFastServer : public QObject {
    Q_OBJECT
  private slots:
    void memory_stays_flat() {
        // A variable that is set but not a number reads as 0, and the measuring loop below then
        // makes no pass.
        const int seconds = qEnvironmentVariableIsSet("LUMARIS_FAST_SERVER_SECONDS")
                                ? qEnvironmentVariableIntValue("LUMARIS_FAST_SERVER_SECONDS")
                                : 30;
        const int period_ms = 10;
        const int bins = 1024;
        ProgramFixture f;
        f.start();
        QVERIFY(QTest::qWaitForWindowExposed(&f.program->window()));
        f.ui().sampling_period = period_ms;
        RowRecorder recorder(f.ui());

        LoopbackServer server;
        QVERIFY(server.listen());
        // Written by the server's script and read by the test, hence atomic.
        std::atomic<std::uint32_t> offered{0};
        server.serve_one([&](LoopbackServer::Peer& peer) {
            // A hundred frames per tick, in one write each period.
            std::uint32_t k = 0;
            // Deadlines advance from a fixed start, so a send that blocks does not shift the
            // schedule: sleep_until returns at once until the script has caught up. Unhindered,
            // that is 10,000 frames a second.
            auto next = std::chrono::steady_clock::now();
            while (!peer.stopping()) {
                QByteArray burst;
                for (int i = 0; i < 100; ++i) burst += sequence_frames::frame(k++, bins);
                if (!peer.send(burst)) break;
                // Counted only after send succeeds, so a burst cut short by the end of the
                // connection is left out.
                offered = k;
                next += std::chrono::milliseconds(period_ms);
                std::this_thread::sleep_until(next);
            }
        });
        f.find<QLineEdit>("IP_edit")->setText("127.0.0.1");
        f.find<QLineEdit>("socket_edit")->setText(server.port_text());
        QTest::mouseClick(f.find<QPushButton>("connect_button"), Qt::LeftButton);
        // The baseline and the probe come after the first row, which keeps the cost of connecting
        // and of the first drawing out of both measurements.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.rows >= 1, 10000);
        QCOMPARE(f.find<QLabel>("connect_label")->text(), QStringLiteral("Connected"));

        LatenessProbe probe;
        const double start_mb = resident_mb();
        double peak_mb = start_mb;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < seconds * 1000) {
            // qWait runs the event loop, so reception and drawing go on between the samples; a
            // plain sleep would stall the program under test.
            QTest::qWait(100);
            peak_mb = std::max(peak_mb, resident_mb());
        }
        const double end_mb = resident_mb();
        QTest::mouseClick(f.find<QPushButton>("stop_button"), Qt::LeftButton);
        server.shut_down();

        const int rows = int(recorder.frames().size());
        qInfo(
            "%d s: %d rows, %u frames offered; resident %.1f MB at start, %.1f MB peak, "
            "%.1f MB at the end; worst event-loop lateness %.1f ms (%.1f ms with waits for "
            "a CPU)",
            seconds, rows, offered.load(), start_mb, peak_mb, end_mb, probe.worst_ms(),
            probe.worst_wall_ms());
        QVERIFY2(recorder.faults.isEmpty(), qPrintable(recorder.describe()));
        QVERIFY2(recorder.frames_are(0, rows), "rows are not consecutive frames from 0");
        // Equal counts would mean that nothing was ever held back, and flat memory would then
        // prove nothing about flow control.
        QVERIFY(std::uint32_t(rows) < offered);  // the server really was ahead
        // The peak is judged rather than the end, so growth released before Stop still counts:
        // from 100 MB, a peak of 109 passes and 111 fails.
        QVERIFY2(
            peak_mb - start_mb <= max_growth_mb,
            qPrintable(QStringLiteral("resident memory grew by %1 MB").arg(peak_mb - start_mb)));
        QVERIFY2(probe.worst_ms() <= max_lateness_ms,
                 qPrintable(QStringLiteral("event loop late by %1 ms").arg(probe.worst_ms())));
    }
};

QTEST_MAIN(TestFastServer)
#include "test_fast_server.moc"
