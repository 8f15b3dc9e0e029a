// SPDX-License-Identifier: GPL-3.0-or-later
// Soak: the whole program for minutes while a server streams 200 frames per
// second, and the user's commands go round in a loop: colour maps, crop and
// reset, 2D/3D, Options OK, saves (CSV and image), Stop, the test source, a
// load. Every streamed row must be a whole frame in order, no warning may
// appear, and the heap must not grow from one round to the next.
// LUMARIS_SOAK_SECONDS sets the length (default 150).
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <chrono>
#include <thread>

#include "app/options_window.h"
#include "program_fixture.h"
#include "support/lateness_probe.h"
#include "support/loopback_server.h"
#include "support/memory_use.h"
#include "support/row_recorder.h"
#include "support/sequence_frames.h"

namespace {
constexpr int bins = 1024;
constexpr int frame_period_ms = 5;  // 200 frames per second
constexpr double max_heap_growth_mb = 10;
}  // namespace

class TestSoak : public QObject {
    Q_OBJECT
  private:
    ProgramFixture* f_ = nullptr;
    QStringList warnings_;

    void click(const char* name) {
        auto* button = f_->find<QAbstractButton>(name);
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void set_text(const char* name, const QString& text) {
        f_->find<QLineEdit>(name)->setText(text);
    }
    // Any warning box is a fault here: record it and close it, so the loop goes on.
    void close_warnings() {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            warnings_ << box->windowTitle() + QStringLiteral(": ") + box->text();
            box->accept();
        }
    }
    void options_ok(int depth) {
        f_->ui().menu_options->trigger();
        Ui_Options_window& o = f_->program->options();
        o.depth_edit->setText(QString::number(depth));
        o.sampling_edit->setText(QString::number(frame_period_ms));
        QTest::mouseClick(o.options_buttonbox->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }

  private slots:
    void commands_in_a_loop_while_streaming() {
        const int seconds = qEnvironmentVariableIsSet("LUMARIS_SOAK_SECONDS")
                                ? qEnvironmentVariableIntValue("LUMARIS_SOAK_SECONDS")
                                : 150;
        ProgramFixture f;
        f_ = &f;
        f.start();
        QVERIFY(QTest::qWaitForWindowExposed(&f.program->window()));
        Ui_MainWindow& ui = f.ui();
        QTimer watchdog;
        connect(&watchdog, &QTimer::timeout, this, &TestSoak::close_warnings);
        watchdog.start(50);
        options_ok(600);
        RowRecorder recorder(ui);
        LatenessProbe probe;
        ui.menu_test->trigger();  // shows the Test button

        // Frames numbered across connections: each new connection continues
        // where the last one stopped sending.
        LoopbackServer server;
        QVERIFY(server.listen());
        std::atomic<std::uint32_t> next_frame{0};
        const auto serve = [&] {
            server.serve_one([&](LoopbackServer::Peer& peer) {
                auto due = std::chrono::steady_clock::now();
                while (!peer.stopping()) {
                    if (!peer.send(sequence_frames::frame(next_frame, bins))) break;
                    ++next_frame;
                    due += std::chrono::milliseconds(frame_period_ms);
                    std::this_thread::sleep_until(due);
                }
            });
        };
        set_text("IP_edit", "127.0.0.1");
        set_text("socket_edit", server.port_text());
        auto* colormaps = f.find<QComboBox>("colormap_combobox");
        const QString csv = f.dir_.filePath("soak.csv");

        QElapsedTimer clock;
        clock.start();
        QList<double> heap;  // at the end of each round
        int round = 0;
        while (clock.elapsed() < seconds * 1000 || round < 2) {
            serve();
            click("connect_button");
            QTRY_COMPARE_WITH_TIMEOUT(f.find<QLabel>("connect_label")->text(),
                                      QStringLiteral("Connected"), 10000);
            QTest::qWait(300);
            for (int i = 0; i < 4; ++i) {
                colormaps->setCurrentIndex((round * 4 + i) % colormaps->count());
                QTest::qWait(100);
            }
            set_text("f1_edit", "-4800");
            set_text("f2_edit", "2400.5");
            set_text("t1_edit", "0.5");
            set_text("t2_edit", "3");
            click("crop_button");
            QTest::qWait(200);
            click("reset_button");
            click("dimension_radio3");
            QTest::qWait(400);
            click("dimension_radio2");
            QTest::qWait(200);
            options_ok(round % 2 ? 600 : 300);  // same N: the stream keeps its frames
            QTest::qWait(300);

            // A CSV save, an image of one of the pages.
            ui.ask_save_file_name = [&](QString* filter) {
                *filter = QStringLiteral(".csv");
                return csv;
            };
            ui.menu_save->trigger();
            if (round % 2) click("dimension_radio3");
            ui.ask_save_file_name = [&](QString* filter) {
                *filter = QStringLiteral(".png");
                return f.dir_.filePath(QStringLiteral("soak"));
            };
            ui.menu_save->trigger();
            click("dimension_radio2");
            QTest::qWait(200);

            click("stop_button");
            server.stop_serving();
            // The test source for a while, then back to the saved file.
            click("test_button");
            QTest::qWait(500);
            click("stop_button");
            recorder.resync();
            ui.ask_open_file_name = [&] { return csv; };
            ui.menu_load->trigger();
            recorder.resync();
            options_ok(600);

            QVERIFY2(recorder.faults.isEmpty(), qPrintable(recorder.describe()));
            QVERIFY2(warnings_.isEmpty(), qPrintable(warnings_.join(u'\n')));
            heap << heap_in_use_mb();
            ++round;
            qInfo("round %d: %zu rows so far, heap %.1f MB, resident %.1f MB", round,
                  recorder.frames().size(), heap.last(), resident_mb());
        }
        server.shut_down();
        const double growth = heap.last() - heap.first();
        qInfo(
            "%d rounds in %lld s, %zu streamed rows; heap in use %.1f MB after the first round, "
            "%.1f MB after the last; worst event-loop lateness %.1f ms",
            round, clock.elapsed() / 1000, recorder.frames().size(), heap.first(), heap.last(),
            probe.worst_ms());
        QVERIFY(recorder.frames().size() > size_t(round));
        QVERIFY2(growth <= max_heap_growth_mb,
                 qPrintable(QStringLiteral("heap grew by %1 MB").arg(growth)));
    }
};

QTEST_MAIN(TestSoak)
#include "test_soak.moc"
