// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QRadioButton>
#include <QScreen>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "history/waterfall_buffer.h"
#include "program_fixture.h"
#include "views/surface/surface_view.h"
#include "support/view_params.h"

// The 3D view's tick labels and titles on real frames (Mesa under Xvfb): which
// are drawn and where, on screen and in an export.

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

class TestSurfaceLabels : public QObject {
    Q_OBJECT

    std::unique_ptr<SurfaceView> view;

  private slots:
    void init() {
        view = std::make_unique<SurfaceView>();
        view->resize(480, 360);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    void cleanup() { view.reset(); }

    // Labels that would pile up are moved apart or, in the middle of an
    // axis, left out: the ends of each axis and the titles are always drawn,
    // and nothing drawn covers anything else. From the start camera every
    // label is drawn.
    void labels_at_any_angle_data() {
        QTest::addColumn<double>("amp_max");
        QTest::addColumn<double>("azimuth");  // NaN: the start camera
        QTest::addColumn<double>("elevation");
        QTest::addColumn<bool>("all_drawn");
        QTest::addRow("start view") << 25.0 << kNaN << 0.0 << true;
        QTest::addRow("flat box, start camera") << 0.01 << kNaN << 0.0 << false;
        QTest::addRow("edge-on, along the time axis") << 25.0 << 0.0 << 0.0 << false;
        QTest::addRow("edge-on, along the frequency axis") << 25.0 << 90.0 << 0.0 << false;
        QTest::addRow("from straight above") << 25.0 << 30.0 << 90.0 << false;
        QTest::addRow("from below, behind") << 25.0 << 220.0 << -20.0 << false;
    }
    void labels_at_any_angle() {
        QFETCH(double, amp_max);
        QFETCH(double, azimuth);
        QFETCH(double, elevation);
        QFETCH(bool, all_drawn);
        const WaterfallBuffer shown(600, 1024);  // read while the view shows it
        view->build_scene(surface_params(600, 1024, 0, amp_max), shown);
        if (!std::isnan(azimuth)) view->camera().set_angles(float(azimuth), float(elevation));
        view->capture_frame();
        const auto& labels = view->labels();
        const auto& drawn = view->labels_drawn();
        QCOMPARE(drawn.size(), labels.size());
        QStringList left_out;
        for (size_t i = 0; i < labels.size(); ++i) {
            const bool end = labels[i].kind == SceneText::Kind::title || i == 0 ||
                             labels[i - 1].kind != labels[i].kind || i + 1 == labels.size() ||
                             labels[i + 1].kind != labels[i].kind;
            if (!drawn[i]) left_out << labels[i].text;
            QVERIFY2(drawn[i] || !end, qPrintable(labels[i].text + " left out"));
            if (!drawn[i]) continue;
            for (size_t j = 0; j < i; ++j)
                QVERIFY2(!drawn[j] || !view->label_box(i).intersects(view->label_box(j)),
                         qPrintable(labels[i].text + " covers " + labels[j].text));
        }
        if (all_drawn) QVERIFY2(left_out.isEmpty(), qPrintable(left_out.join(", ")));
    }

    // In the program at its start size, values and camera: all 20 tick
    // labels and the 3 titles, none covering another; "Save as .." with .png
    // on the 3D page writes the same frame with the same labels in the same places.
    void start_view_and_export_show_every_label() {
        ProgramFixture f;
        f.start();
        Ui_MainWindow& ui = f.ui();
        QMainWindow& window = f.program->window();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(ui.dimension_radio3, Qt::LeftButton);
        SurfaceView* v = ui.threeDWidget;
        QVERIFY(v->wait_for_frames_beyond(v->frames_shown(), 5000));
        QTest::qWait(100);
        const auto& labels = v->labels();
        QCOMPARE(labels.size(), size_t(23));
        const std::vector<bool> drawn = v->labels_drawn();
        const std::vector<LabelLayout::Place> places = v->label_places();
        const QRectF inside(0, 0, v->width(), v->height());
        for (size_t i = 0; i < labels.size(); ++i) {
            QVERIFY2(drawn[i], qPrintable(labels[i].text + " left out"));
            QVERIFY2(inside.contains(v->label_box(i)), qPrintable(labels[i].text));
            for (size_t j = 0; j < i; ++j)
                QVERIFY2(!v->label_box(i).intersects(v->label_box(j)),
                         qPrintable(labels[i].text + " covers " + labels[j].text));
        }
        const QPoint at = v->mapTo(&window, QPoint(0, 0));
        const QImage screen =
            window.screen()
                ->grabWindow(window.winId(), at.x(), at.y(), v->width(), v->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);

        ui.ask_save_file_name = [](QString* filter) {
            *filter = QStringLiteral(".png");
            return QStringLiteral("view");
        };
        ui.menu_save->trigger();
        QCOMPARE(v->labels_drawn(), drawn);
        for (size_t i = 0; i < places.size(); ++i)
            QCOMPARE(v->label_places()[i].centre, places[i].centre);
        const QImage exported =
            QImage(QStringLiteral("view.png")).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(exported.size(), screen.size());
        // The same pixels, up to the odd one of the rasteriser's.
        int differ = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x) {
                const QRgb a = screen.pixel(x, y), b = exported.pixel(x, y);
                differ += std::abs(qRed(a) - qRed(b)) > 40 ||
                          std::abs(qGreen(a) - qGreen(b)) > 40 ||
                          std::abs(qBlue(a) - qBlue(b)) > 40;
            }
        QVERIFY2(differ < screen.width() * screen.height() / 500,
                 qPrintable(QString::number(differ)));
    }
};

QTEST_MAIN(TestSurfaceLabels)
#include "test_surface_labels.moc"
