// SPDX-License-Identifier: GPL-3.0-or-later
// The status line's logic without widgets: rates, falling behind the stream,
// the advice, a slower server, a length mismatch and the connection's texts.
#include <QtTest>
#include <algorithm>
#include <optional>

#include "sources/stream_status.h"

namespace {
// A server sending one frame every frame_ms to a viewer that takes one per
// tick (or, newest only, keeps the newest): the viewer buffers `room` whole
// frames and holds the server back beyond that, as the stream client does.
struct Stream {
    int frame_ms, tick_ms;
    // Stream is an aggregate that streams() fills by position as {frame_ms, tick_ms, newest_only},
    // so these members must keep their order.
    bool newest_only = false;
    int frame_offset_ms = 0;
    int missed_tick_at = -1;  // this tick does not come (the window was busy)
    int room = 4;

    // Plays the connection in steps of 1 ms of simulated time, so no real clock affects the
    // result. Within a step the frame comes before the tick, so a tick can show a frame that
    // arrived in its own millisecond.
    StreamStatus run(int until_ms) const {
        StreamStatus status;
        status.connecting(QStringLiteral("127.0.0.1:8888"));
        status.connected(0, tick_ms);
        status.set_newest_only(newest_only);
        int at_server = 0, here = 0;
        bool held = false;
        const auto move_in = [&](int now) {
            int moved = 0;
            // Newest only takes whatever the server has, so nothing stays behind there; otherwise
            // frames move only while fewer than `room` are here.
            while (at_server > 0 && (newest_only || here < room)) {
                --at_server;
                here = newest_only ? 1 : here + 1;
                ++moved;
            }
            // Here held still has the value left by the previous move: if frames stayed at the
            // server then, the ones moving now had to wait. Updating held before this call would
            // describe the wrong frames.
            if (moved) status.frames_arrived(now, moved, !held);
            held = at_server > 0;
        };
        for (int now = 1; now <= until_ms; ++now) {
            // The remainder is also 0 at whole periods before the offset; the second condition
            // keeps those out when the offset is longer than frame_ms.
            if ((now - frame_offset_ms) % frame_ms == 0 && now >= frame_offset_ms) {
                ++at_server;
                move_in(now);
            }
            if (now % tick_ms == 0 && now != missed_tick_at) {
                const bool shown = here > 0;
                if (shown) --here;
                // The place just freed is refilled before the tick is reported, so tick() gets the
                // number still waiting. With frames every 100 ms and ticks every 1000 ms, four are
                // here from 400 ms on; the tick at 1000 shows one, another moves in, and 4 is
                // reported.
                move_in(now);
                status.tick(now, shown, here);
            }
        }
        return status;
    }
};
}  // namespace

// Each slot with a matching _data slot runs once per row of that table, and its QFETCH names and
// types must match the columns.
class TestStreamStatus : public QObject {
    Q_OBJECT
  private slots:
    void streams_data() {
        QTest::addColumn<int>("frame_ms");
        QTest::addColumn<int>("tick_ms");
        QTest::addColumn<bool>("newest_only");
        QTest::addColumn<int>("missed_tick_at");
        QTest::addColumn<bool>("behind");
        QTest::addColumn<QString>("text");
        // Only the frames at 100, 200, 300 and 400 ms arrive unhindered, and they give the 10
        // frames/s. From then on each tick frees one place, hence 1.0 received per second. The
        // advised 90 ms is nine tenths of the 100 ms between frames.
        QTest::newRow("server ten times faster than the ticks")
            << 100 << 1000 << false << -1 << true
            << "Behind the stream, frames wait at every tick: a sampling period of 90 ms or less "
               "keeps up (the server sends about 10 frames/s); receiving 1.0 frames/s, showing "
               "1.0 rows/s";
        // The room is full after 80 ms, then one frame moves in per 200 ms tick: 5.0 per second.
        QTest::newRow("50 frames/s, ticks of 200 ms")
            << 20 << 200 << false << -1 << true
            << "Behind the stream, frames wait at every tick: a sampling period of 18 ms or less "
               "keeps up (the server sends about 50 frames/s); receiving 5.0 frames/s, showing "
               "5.0 rows/s";
        QTest::newRow("in step") << 1000 << 1000 << false << -1 << false
                                 << "Receiving 1.0 frames/s, showing 1.0 rows/s";
        // Frames come at 50, 150, ... ms. Without the tick at 5000, the frames of 4950 and 5050
        // are both here at 5100; one is shown and one is left over at every later tick. The room
        // of 4 never fills, so both rates stay at 10.0.
        QTest::newRow("in step, one tick missed")
            << 100 << 100 << false << 5000 << true
            << "Behind the stream, frames wait at every tick: ticks missed while busy are not made "
               "up (Stop and Connect, or Newest frame only, catch up); receiving 10.0 frames/s, "
               "showing 10.0 rows/s";
        // Nine of ten ticks find no frame, which must not count as being behind.
        QTest::newRow("server slower than the ticks")
            << 1000 << 100 << false << -1 << false
            << "Receiving 1.0 frames/s, showing 1.0 rows/s; the server sends a frame about every "
               "1000 ms; the sampling period is 100 ms";
        QTest::newRow("newest frame only, server faster")
            << 100 << 1000 << true << -1 << false
            << "Receiving 10.0 frames/s, showing the newest 1.0 per second";
    }
    void streams() {
        QFETCH(int, frame_ms);
        QFETCH(int, tick_ms);
        QFETCH(bool, newest_only);
        QFETCH(int, missed_tick_at);
        QFETCH(bool, behind);
        QFETCH(QString, text);
        Stream stream{frame_ms, tick_ms, newest_only};
        // With equal periods frames land midway between ticks, at 500, 1500, ... for 1000 ms, so
        // no frame shares a millisecond with a tick.
        stream.frame_offset_ms = frame_ms == tick_ms ? frame_ms / 2 : 0;
        stream.missed_tick_at = missed_tick_at;
        const int end = 20000;
        const StreamStatus status = stream.run(end);
        QCOMPARE(status.behind(end), behind);
        QCOMPARE(status.text(end), text);
    }

    // Before the first tick the line only says where it is connected.
    void connected_before_the_first_tick() {
        StreamStatus status;
        status.connecting(QStringLiteral("radio:8888"));
        status.connected(1000, 1000);
        QCOMPARE(status.text(1500), QStringLiteral("Connected to radio:8888"));
        // The first tick is due at 2000, so a frame alone must not bring up the rates.
        status.frames_arrived(1600, 1, true);
        QCOMPARE(status.text(1900), QStringLiteral("Connected to radio:8888"));
    }

    // A rate needs frames that did not wait, three at least; a late first
    // one does not move it.
    void server_rate_needs_unhindered_frames() {
        StreamStatus status;
        status.connected(0, 1000);
        status.frames_arrived(115, 1, true);
        status.frames_arrived(200, 1, true);
        status.frames_arrived(300, 1, true);
        QVERIFY(!status.server_rate());
        status.frames_arrived(400, 1, true);
        // The mean gap from 115 to 400 would be 285 / 3 = 95 ms, about 10.5 per second; exactly 10
        // shows that the late first frame has no weight. A missing rate reads as 0 and fails the
        // comparison.
        QCOMPARE(status.server_rate().value_or(0), 10.0);
        // Frames that waited for room come whenever a tick makes it.
        status.frames_arrived(1000, 1, false);
        // Taken as a measurement, this 1 ms gap would mean 1000 frames per second.
        status.frames_arrived(1001, 1, false);
        QCOMPARE(status.server_rate().value_or(0), 10.0);
        // Two at once after 200 ms: still 10 per second.
        status.frames_arrived(1201, 2, true);
        QCOMPARE(status.server_rate().value_or(0), 10.0);
        status.frames_arrived(1301, 1, true);
        QCOMPARE(status.server_rate().value_or(0), 10.0);
    }

    void length_mismatch_data() {
        QTest::addColumn<int>("server_bins");  // 0: not known
        QTest::addColumn<QString>("text");
        QTest::newRow("twice N") << 2048
                                 << "Spectrum length: the server sends frames of 2048 bins; "
                                    "Options has 1024; Connected to radio:8888";
        QTest::newRow("half N") << 512
                                << "Spectrum length: the server sends frames of 512 bins; "
                                   "Options has 1024; Connected to radio:8888";
        QTest::newRow("the same") << 1024 << "Connected to radio:8888";
        QTest::newRow("not known") << 0 << "Connected to radio:8888";
    }
    void length_mismatch() {
        QFETCH(int, server_bins);
        QFETCH(QString, text);
        StreamStatus status;
        status.connecting(QStringLiteral("radio:8888"));
        status.connected(0, 1000);
        // The explicit optional is needed because a plain int and nullopt have no common type for
        // the conditional.
        status.set_lengths(1024, server_bins ? std::optional<int>(server_bins) : std::nullopt);
        QCOMPARE(status.text(100), text);
    }

    void connection_texts_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("text");
        QTest::newRow("connecting") << "connecting"
                                    << "Connecting to radio:8888…";
        QTest::newRow("connecting again") << "attempt 3"
                                          << "Connecting again to radio:8888 (attempt 3)…";
        QTest::newRow("refused") << "failed"
                                 << "Could not connect to radio:8888: Connection refused";
        QTest::newRow("closed, trying again")
            << "retrying"
            << "The server closed the connection — attempt 2 in 1 s";
        QTest::newRow("closed") << "ended"
                                << "Connection ended: The server closed the connection";
        QTest::newRow("stopped") << "stopped"
                                 << "";
    }
    void connection_texts() {
        QFETCH(QString, step);
        QFETCH(QString, text);
        StreamStatus status;
        status.connecting(QStringLiteral("radio:8888"));
        const QString closed = QStringLiteral("The server closed the connection");
        // The "connecting" row matches none of these steps and checks the state left by the call
        // above.
        if (step == "attempt 3") status.connecting(QStringLiteral("radio:8888"), 3);
        if (step == "failed") status.failed(QStringLiteral("Connection refused"));
        // The delay comes from the function itself: attempt 2 gives 1000 ms, the "1 s" of the
        // expected text.
        if (step == "retrying") status.retrying(closed, 2, StreamStatus::retry_delay_ms(2));
        if (step == "ended") status.ended(closed);
        if (step == "stopped") status.stopped();
        QCOMPARE(status.text(0), text);
    }

    void retry_delays_grow_to_a_few_seconds() {
        QList<int> delays;
        for (int attempt = 1; attempt <= 6; ++attempt)
            delays << StreamStatus::retry_delay_ms(attempt);
        // Attempts count from 1, and the delay doubles from 500 ms until it stays at 4000. The
        // parentheses keep the macro from splitting the list at its commas.
        QCOMPARE(delays, (QList<int>{500, 1000, 2000, 4000, 4000, 4000}));
    }
};

// No application object is made, so nothing tested here may need an event loop or widgets.
QTEST_APPLESS_MAIN(TestStreamStatus)
#include "test_stream_status.moc"
