// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "history/waterfall_buffer.h"
#include "program_fixture.h"
#include "views/surface/mesh_pool.h"
#include "views/surface/surface_menu.h"
#include "views/surface/surface_view.h"
#include "support/view_params.h"

// Renders real frames (Mesa under Xvfb) and reads the pixels back.

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void fill(WaterfallBuffer& h, int rows, double level) {
    const std::vector<double> row(size_t(h.bins()), level);
    for (int i = 0; i < rows; ++i) h.push_row(row);
}

// Straight down on the surface from far above with a narrow view, so that
// high rows do not hide lower ones beside them; newest row at the top, all
// rows in view.
void look_down(SurfaceView& v, int depth, float half_span = 0) {
    v.camera().set_centre(QVector3D(float(depth) / 2, 256, 250));
    v.camera().set_angles(0, 90);
    v.camera().set_field_of_view(4);
    if (half_span <= 0) half_span = std::max(0.6f * float(depth), 30.0f);
    v.camera().set_distance(half_span /
                            std::tan(v.camera().field_of_view() / 2 * 3.14159265f / 180));
}

QString describe(const QColor& c) {
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// The pixel where scene point p lands must show `rgb` (0 ... 1) within 3 steps.
bool shows(const QImage& frame, const SurfaceView& v, const ScenePoint& p,
           const std::array<double, 3>& rgb, QString& seen) {
    const QPointF at = v.project(p);
    const QColor c = frame.pixelColor(int(std::floor(at.x())), int(std::floor(at.y())));
    seen = describe(c) + QStringLiteral(" at %1, %2").arg(at.x()).arg(at.y());
    return std::abs(c.red() - rgb[0] * 255) <= 3 && std::abs(c.green() - rgb[1] * 255) <= 3 &&
           std::abs(c.blue() - rgb[2] * 255) <= 3;
}

const std::array<double, 3> white{1, 1, 1};

}  // namespace

class TestSurfaceView : public QObject {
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

    // A flat history seen from above shows the shader's colour of its level;
    // sizes beyond the widget's pixels or the largest texture take the
    // decimated, pooled or layered paths and must show the same.
    void flat_surface_colour_data() {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("bins");
        QTest::addColumn<double>("amp_min");
        QTest::addColumn<double>("amp_max");
        QTest::addColumn<double>("level");
        QTest::addRow("3 of 0..25") << 120 << 64 << 0.0 << 25.0 << 3.0;
        QTest::addRow("12.5 of 0..25") << 120 << 64 << 0.0 << 25.0 << 12.5;
        QTest::addRow("20 of 0..25") << 120 << 64 << 0.0 << 25.0 << 20.0;
        QTest::addRow("-5 of -10..10") << 120 << 64 << -10.0 << 10.0 << -5.0;
        QTest::addRow("denser than the widget") << 4000 << 1024 << 0.0 << 25.0 << 12.5;
        // -1: eight more than the context's largest texture.
        QTest::addRow("deeper than a texture") << -1 << 8 << 0.0 << 25.0 << 12.5;
        QTest::addRow("wider than a texture") << 8 << -1 << 0.0 << 25.0 << 12.5;
    }
    void flat_surface_colour() {
        QFETCH(int, depth);
        QFETCH(int, bins);
        QFETCH(double, amp_min);
        QFETCH(double, amp_max);
        QFETCH(double, level);
        QVERIFY(view->max_texture_size() > 0);
        if (depth < 0) depth = view->max_texture_size() + 8;
        if (bins < 0) bins = view->max_texture_size() + 8;
        const auto p = surface_params(depth, bins, amp_min, amp_max);
        WaterfallBuffer h(depth, bins);
        fill(h, depth, level);
        view->set_colour_coefficients(amp_min, amp_max);
        view->build_scene(p, h);
        look_down(*view, depth);
        const QImage frame = view->capture_frame();

        const auto expected = height_colour(view->colour_coefficients(), level);
        QString seen;
        // Off the grid lines below, which the surface hides anyway.
        for (double x : {0.3 * depth, 0.7 * depth})
            QVERIFY2(shows(frame, *view, {x, 240, 10 * level}, expected, seen), qPrintable(seen));
        const QSize mesh = view->mesh_size();
        QVERIFY(mesh.width() <= 481 && mesh.height() <= 481);
    }

    // Whatever N, the surface spans y 0 ... 512 (the last column at 512 - 512 / N).
    void frequency_axis_spans_512_data() {
        QTest::addColumn<int>("bins");
        QTest::addRow("N 64") << 64;
        QTest::addRow("N 512") << 512;
        QTest::addRow("N 2048") << 2048;
    }
    void frequency_axis_spans_512() {
        QFETCH(int, bins);
        const int depth = 120;
        WaterfallBuffer h(depth, bins);
        fill(h, depth, 12.5);
        view->build_scene(surface_params(depth, bins), h);
        look_down(*view, depth, 300);
        const QImage frame = view->capture_frame();
        const auto surface = height_colour(view->colour_coefficients(), 12.5);
        QString seen;
        for (double y : {4.0, 500.0})
            QVERIFY2(shows(frame, *view, {30, y, 125}, surface, seen), qPrintable(seen));
        // Clear of the time labels and title beyond the edge.
        QVERIFY2(shows(frame, *view, {30, 560, 125}, white, seen), qPrintable(seen));
    }

    void nan_cells_not_drawn() {
        const int depth = 120;
        WaterfallBuffer h(depth, 64);
        fill(h, 50, 12.5);  // rows 0 ... 49 hold data, 50 ... 119 are empty
        view->build_scene(surface_params(depth, 64), h);
        look_down(*view, depth);
        const QImage frame = view->capture_frame();
        const auto surface = height_colour(view->colour_coefficients(), 12.5);
        QString seen;
        QVERIFY2(shows(frame, *view, {30, 240, 125}, surface, seen), qPrintable(seen));
        // Between grid lines over the empty rows, and on the strip between the
        // last full row and the first empty one: background.
        QVERIFY2(shows(frame, *view, {90, 240, 125}, white, seen), qPrintable(seen));
        QVERIFY2(shows(frame, *view, {49.5, 240, 125}, white, seen), qPrintable(seen));
    }

    // Rows in blocks of 20 with one level per block; the surface read from
    // x = 0 upwards must give the history newest first, whichever way the
    // texture was brought up to date.
    void newest_row_at_x_zero_data() {
        QTest::addColumn<int>("first_pushes");
        QTest::addColumn<int>("later_pushes");
        QTest::addColumn<bool>("rewrite");
        QTest::addRow("one full upload") << 90 << 0 << false;
        QTest::addRow("ring wrapped, one full upload") << 250 << 0 << false;
        QTest::addRow("new rows after a frame") << 130 << 47 << false;
        QTest::addRow("more new rows than depth") << 30 << 200 << false;
        QTest::addRow("rows rewritten after a frame") << 130 << 0 << true;
    }
    void newest_row_at_x_zero() {
        QFETCH(int, first_pushes);
        QFETCH(int, later_pushes);
        QFETCH(bool, rewrite);
        const int depth = 120, bins = 64;
        WaterfallBuffer h(depth, bins);
        int k = 0;
        const auto push = [&](int n) {
            for (int i = 0; i < n; ++i, ++k) fill(h, 1, 2 + 3 * ((k / 20) % 7));
        };
        push(first_pushes);
        view->build_scene(surface_params(depth, bins), h);
        look_down(*view, depth);
        view->capture_frame();
        push(later_pushes);
        if (rewrite)
            for (int r = 0; r < 20; ++r) h.set_row(r, std::vector<double>(size_t(bins), 23.0));
        view->update_surface(h);
        const QImage frame = view->capture_frame();

        int checked = 0;
        for (int r = 3; r + 3 < depth; ++r) {
            const double v = h.at(r, 0);
            // Rows inside a block, where the surface is flat: a thinned mesh
            // vertex stands for the rows up to the next one.
            if (std::isnan(v) || h.at(r - 3, 0) != v || h.at(r + 3, 0) != v) continue;
            QString seen;
            QVERIFY2(shows(frame, *view, {double(r), 240, 10 * v},
                           height_colour(view->colour_coefficients(), v), seen),
                     qPrintable(QStringLiteral("row %1 level %2: %3").arg(r).arg(v).arg(seen)));
            ++checked;
        }
        QVERIFY(checked > depth / 4);
    }

    // The mesh is thinned to far fewer rows than the history holds; a vertex
    // keeps the largest value of the rows it stands for, so a one-row event
    // shows in every frame while it scrolls through the history.
    void one_row_event_in_every_frame() {
        const int depth = 600, bins = 64;
        WaterfallBuffer h(depth, bins);
        fill(h, depth, 2);
        view->build_scene(surface_params(depth, bins), h);
        look_down(*view, depth);
        const int step =
            (depth + view->mesh_size().height() - 2) / (view->mesh_size().height() - 1);
        QVERIFY2(step >= 3, qPrintable(QString::number(step)));
        fill(h, 1, 20);
        // Pixels of levels 12 ... 20 (near white, but not the background).
        const auto high = [](const QImage& f) {
            int n = 0;
            for (int y = 0; y < f.height(); ++y)
                for (int x = 0; x < f.width(); ++x) {
                    const QColor c = f.pixelColor(x, y);
                    n += c.red() >= 235 && c.green() >= 185 && c.green() <= 215 &&
                         c.blue() >= 110 && c.blue() <= 215;
                }
            return n;
        };
        for (int shift = 0; shift < 2 * step; ++shift) {
            view->update_surface(h);
            QVERIFY2(high(view->capture_frame()) > 50,
                     qPrintable(QStringLiteral("event row %1 not drawn").arg(shift)));
            fill(h, 1, 2);
        }
    }

    // Columns alternating 20 and 0 dB where a cell is larger than a screen
    // pixel (a small history, or a large one with the camera zoomed in):
    // every cell has its own vertex, so the mesh holds both heights and the
    // screen shows both colours across the columns, not a 20 dB plateau.
    void cells_larger_than_pixels_are_exact_data() {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("bins");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<float>("elevation");
        QTest::addColumn<float>("zoom");  // wheel notches from the start view
        QTest::addColumn<bool>("slopes_seen");
        // Columns of one to three pixels.
        QTest::addRow("small history") << 40 << 128 << QSize(720, 400) << 30.0f << 0.0f << true;
        // Columns of about two pixels, rows of four, in the part in view;
        // the walls between columns 0.5 wide and 200 high hide the valleys.
        QTest::addRow("camera zoomed into a large history")
            << 600 << 1024 << QSize(480, 360) << 60.0f << 14.0f << false;
    }
    void cells_larger_than_pixels_are_exact() {
        QFETCH(int, depth);
        QFETCH(int, bins);
        QFETCH(QSize, size);
        QFETCH(float, elevation);
        QFETCH(float, zoom);
        QFETCH(bool, slopes_seen);
        view->resize(size);
        WaterfallBuffer h(depth, bins);
        std::vector<double> row(static_cast<size_t>(bins));
        for (int j = 0; j < bins; ++j) row[size_t(j)] = j % 2 ? 0.0 : 20.0;
        for (int r = 0; r < depth; ++r) h.push_row(row);
        view->build_scene(surface_params(depth, bins), h);
        view->camera().set_angles(40, elevation);
        view->camera().zoom(zoom);

        const MeshSampling m = view->mesh_sampling();
        QCOMPARE(m.column_step, 1);
        MeshPool pool;
        const auto rows = sample_positions(m.first_row, m.last_row, m.row_step);
        const auto columns = sample_positions(m.first_column, m.last_column, 1);
        pool.set_mesh(rows, columns);
        pool.take(h);
        const auto& heights = pool.heights();
        for (size_t i = 0; i < rows.size(); ++i)
            for (size_t j = 0; j < columns.size(); ++j)
                QCOMPARE(heights[i * columns.size() + j], float(h.at(rows[i], columns[j])));

        if (!slopes_seen) return;
        // Seen at a slant, the surface shows its slopes between the columns:
        // colours of levels below 8 dB and above 16 dB (blue is level / 25),
        // where a plateau would show only 20 dB. Grid lines and text are
        // black, the background white: neither counts.
        const QImage frame = view->capture_frame();
        int surface = 0, low = 0, high = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const QColor c = frame.pixelColor(x, y);
                if (c.red() < 200 || (c.green() > 250 && c.blue() > 250)) continue;
                ++surface;
                low += c.blue() < 0.32 * 255;
                high += c.blue() > 0.64 * 255;
            }
        QVERIFY(surface > frame.width() * frame.height() / 20);
        QVERIFY2(low > surface / 10 && high > surface / 10,
                 qPrintable(QStringLiteral("%1 below 8 dB, %2 above 16 dB of %3")
                                .arg(low)
                                .arg(high)
                                .arg(surface)));
    }

    // A frame too costly for one slice is drawn between events; what reaches
    // the screen must be the whole of it, as a capture draws it at once.
    void frame_in_slices_is_whole() {
        const int depth = 600, bins = 1024;
        WaterfallBuffer h(depth, bins);
        std::vector<double> row(static_cast<size_t>(bins));
        for (int j = 0; j < bins; ++j) row[size_t(j)] = j % 2 ? 0.0 : 20.0;
        for (int r = 0; r < depth; ++r) h.push_row(row);
        view->build_scene(surface_params(depth, bins), h);
        view->camera().set_angles(40, 60);
        view->camera().zoom(14);
        // Two frames: the first makes the mesh, the second is timed by the first.
        for (int i = 0; i < 2; ++i) {
            const auto shown = view->frames_shown();
            view->update_surface(h);
            QVERIFY(view->wait_for_frames_beyond(shown, 60000));
        }
        QVERIFY2(view->last_frame_slices() > 1,
                 qPrintable(QString::number(view->last_frame_slices())));
        QTest::qWait(50);  // the X server puts the last frame up
        const QImage screen = view->screen()
                                  ->grabWindow(view->winId())
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        const QImage whole = view->capture_frame().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(screen.size(), whole.size());
        int differ = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x) {
                const QColor a = screen.pixelColor(x, y), b = whole.pixelColor(x, y);
                differ += std::abs(a.red() - b.red()) > 3 || std::abs(a.green() - b.green()) > 3 ||
                          std::abs(a.blue() - b.blue()) > 3;
            }
        // A slice left out would leave thousands; one draw and many may
        // settle a depth tie on a wall's edge the other way (a pixel was seen).
        QVERIFY2(differ <= whole.width() * whole.height() / 2000,
                 qPrintable(QStringLiteral("%1 pixels differ").arg(differ)));
    }

    // As on the main window: page 1 of a stack, built and fed while page 0 is
    // shown and before any GL context exists; rows arrive on switching.
    void fed_while_hidden() {
        QStackedWidget stack;
        stack.resize(480, 360);
        stack.addWidget(new QWidget);
        auto* v = new SurfaceView;
        stack.addWidget(v);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        const int depth = 120;
        WaterfallBuffer h(depth, 64);
        v->build_scene(surface_params(depth, 64), h);
        fill(h, 30, 5);
        v->update_surface(h);
        fill(h, 30, 20);  // pushed while hidden, seen on switching

        stack.setCurrentIndex(1);
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        v->update_surface(h);
        look_down(*v, depth);
        const QImage frame = v->capture_frame();
        const auto& k = v->colour_coefficients();
        QString seen;
        QVERIFY2(shows(frame, *v, {15, 240, 200}, height_colour(k, 20), seen), qPrintable(seen));
        QVERIFY2(shows(frame, *v, {45, 240, 50}, height_colour(k, 5), seen), qPrintable(seen));
        QVERIFY2(shows(frame, *v, {90, 240, 50}, white, seen), qPrintable(seen));
    }

    // Moving the view into another window replaces its GL context; the new
    // one must get the whole surface again.
    void new_context_gets_everything() {
        const int depth = 120;
        WaterfallBuffer h(depth, 64);
        fill(h, depth, 12.5);
        view->build_scene(surface_params(depth, 64), h);
        look_down(*view, depth);
        view->capture_frame();

        QWidget other;
        other.resize(480, 360);
        view->setParent(&other);
        view->show();
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        const QImage frame = view->capture_frame();
        view->setParent(nullptr);
        QString seen;
        QVERIFY2(shows(frame, *view, {60, 240, 125},
                       height_colour(view->colour_coefficients(), 12.5), seen),
                 qPrintable(seen));
    }

    // Left drag orbits, Ctrl/Shift + left or middle drag pans, the wheel zooms.
    void mouse_controls_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("turns");
        QTest::addColumn<bool>("pans");
        QTest::addRow("left drag") << int(Qt::LeftButton) << int(Qt::NoModifier) << true << false;
        QTest::addRow("ctrl drag")
            << int(Qt::LeftButton) << int(Qt::ControlModifier) << false << true;
        QTest::addRow("shift drag")
            << int(Qt::LeftButton) << int(Qt::ShiftModifier) << false << true;
        QTest::addRow("middle drag")
            << int(Qt::MiddleButton) << int(Qt::NoModifier) << false << true;
        QTest::addRow("right drag")
            << int(Qt::RightButton) << int(Qt::NoModifier) << false << false;
    }
    void mouse_controls() {
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(bool, turns);
        QFETCH(bool, pans);
        const WaterfallBuffer shown(600, 64);  // read while the view shows it
        view->build_scene(surface_params(600, 64), shown);
        OrbitCamera& cam = view->camera();
        const QVector3D centre = cam.centre();
        const float azimuth = cam.azimuth(), elevation = cam.elevation(), distance = cam.distance();

        const auto b = Qt::MouseButton(button);
        const auto m = Qt::KeyboardModifiers(modifiers);
        const QPointF from(200, 200), to(260, 170);
        QMouseEvent press(QEvent::MouseButtonPress, from, view->mapToGlobal(from), b, b, m);
        QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, b, m);
        QApplication::sendEvent(view.get(), &press);
        QApplication::sendEvent(view.get(), &move);
        QCOMPARE(cam.azimuth() != azimuth && cam.elevation() != elevation, turns);
        QCOMPARE(cam.centre() != centre, pans);
        QCOMPARE(cam.distance(), distance);

        QWheelEvent wheel(from, view->mapToGlobal(from), {}, {0, 120}, Qt::NoButton, m,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.get(), &wheel);
        QVERIFY(cam.distance() < distance);
    }

    void labels_in_frame_and_clear() {
        const WaterfallBuffer shown(600, 1024);  // read while the view shows it
        view->build_scene(surface_params(600, 1024), shown);
        QVERIFY(view->has_scene());
        QImage frame = view->capture_frame();
        // The frequency title lies beyond the grids' end, so dark pixels
        // around its anchor are its text.
        const auto title = view->labels().back().text == "Amplitude (dB)" ? view->labels().end() - 3
                                                                          : view->labels().end();
        QVERIFY(title != view->labels().end());
        QCOMPARE(title->text, QStringLiteral("Frequency offset (kHz)"));
        const auto dark_around = [&](const QImage& f, QPointF at) {
            int dark = 0;
            for (int y = int(at.y()) - 8; y <= int(at.y()) + 8; ++y)
                for (int x = int(at.x()) - 60; x <= int(at.x()) + 60; ++x)
                    if (f.valid(x, y) && qGray(f.pixel(x, y)) < 100) ++dark;
            return dark;
        };
        const QPointF at = view->project(title->position);
        QVERIFY(dark_around(frame, at) > 20);

        view->clear_scene();
        QVERIFY(!view->has_scene());
        QVERIFY(view->labels().empty());
        frame = view->capture_frame();
        QCOMPARE(dark_around(frame, at), 0);
        QCOMPARE(frame.pixelColor(frame.width() / 2, frame.height() / 2), QColor(Qt::white));
    }

    void camera_centre_set_on_every_build() {
        const WaterfallBuffer shown(100, 64);  // read while the view shows it
        view->build_scene(surface_params(100, 64, 0, 25), shown);
        QCOMPARE(view->camera().centre(), QVector3D(50, 256, 12.5));
        view->camera().pan(40, 30, view->height());
        const WaterfallBuffer shown_too(600, 64);  // read while the view shows it
        view->build_scene(surface_params(600, 64, -10, 10), shown_too);
        QCOMPARE(view->camera().centre(), QVector3D(300, 256, 10));
    }

    // A rebuild (OK in Options, a load) sets the orbit centre anew but keeps
    // the user's angles, and the distance in proportion to the scene's size.
    void rebuild_keeps_the_users_view_data() {
        QTest::addColumn<int>("depth");
        QTest::addColumn<double>("amp_max");
        QTest::addRow("same values") << 600 << 25.0;
        QTest::addRow("deeper history") << 2400 << 25.0;
        QTest::addRow("taller amplitude span") << 600 << 100.0;
    }
    void rebuild_keeps_the_users_view() {
        QFETCH(int, depth);
        QFETCH(double, amp_max);
        const WaterfallBuffer shown(600, 64);  // read while the view shows it
        view->build_scene(surface_params(600, 64), shown);
        OrbitCamera& cam = view->camera();
        const float start_distance = cam.distance();
        // The user orbits and zooms in.
        const QPointF from(200, 200), to(260, 170);
        QMouseEvent press(QEvent::MouseButtonPress, from, view->mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view.get(), &press);
        QApplication::sendEvent(view.get(), &move);
        QWheelEvent wheel(from, view->mapToGlobal(from), {}, {0, 240}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.get(), &wheel);
        const float azimuth = cam.azimuth(), elevation = cam.elevation();
        const float zoomed = cam.distance() / start_distance;
        QVERIFY(azimuth != 40 && elevation != 30 && zoomed < 1);

        const WaterfallBuffer rebuilt(depth, 64);  // read while the view shows it
        view->build_scene(surface_params(depth, 64, 0, amp_max), rebuilt);
        // What the start view of the new scene would be.
        OrbitCamera fresh;
        const ScenePoint c = camera_centre(depth, 0, amp_max);
        fresh.set_centre(QVector3D(float(c.x), float(c.y), float(c.z)));
        ScenePoint low, high;
        scene_bounds(depth, 0, amp_max, low, high);
        fresh.frame_box(QVector3D(float(low.x), float(low.y), float(low.z)),
                        QVector3D(float(high.x), float(high.y), float(high.z)));

        QCOMPARE(cam.centre(), fresh.centre());
        QCOMPARE(cam.azimuth(), azimuth);
        QCOMPARE(cam.elevation(), elevation);
        QCOMPARE(cam.distance() / fresh.distance(), zoomed);
    }

    // Limits that cannot be placed (the dialog lets "inf" through) still give
    // a view of the data: finite centre, no "nan" or "inf" label.
    void infinite_limits_still_show_the_surface_data() {
        QTest::addColumn<double>("freq_offset");
        QTest::addColumn<double>("amp_min");
        QTest::addColumn<double>("amp_max");
        QTest::addColumn<QStringList>("amplitude_labels");
        QTest::addColumn<QString>("first_frequency_label");
        const double inf = std::numeric_limits<double>::infinity();
        const QStringList zero_to_25{"0.0", "4.17", "8.33", "12.5", "16.67", "20.83", "25.0"};
        QTest::addRow("infinite maximum") << 9600.0 << 0.0 << inf << zero_to_25 << "-9600";
        QTest::addRow("minimum -inf") << 9600.0 << -inf << 25.0 << zero_to_25 << "-9600";
        QTest::addRow("both nan") << 9600.0 << kNaN << kNaN << zero_to_25 << "-9600";
        QTest::addRow("too large for the scene") << 9600.0 << 0.0 << 1e300 << zero_to_25 << "-9600";
        QTest::addRow("infinite offset counts bins") << inf << 0.0 << 25.0 << zero_to_25 << "-32";
    }
    void infinite_limits_still_show_the_surface() {
        QFETCH(double, freq_offset);
        QFETCH(double, amp_min);
        QFETCH(double, amp_max);
        QFETCH(QStringList, amplitude_labels);
        QFETCH(QString, first_frequency_label);
        ViewerParameters p = surface_params(50, 64, amp_min, amp_max);
        p.freq_offset = freq_offset;
        WaterfallBuffer h(50, 64);
        fill(h, 50, 20.0);
        view->build_scene(p, h);
        const QVector3D centre = view->camera().centre();
        QVERIFY(std::isfinite(centre.z()) && std::isfinite(view->camera().distance()));

        QStringList amplitude;
        QString first_frequency;
        for (const auto& t : view->labels()) {
            QVERIFY2(!t.text.contains("nan") && !t.text.contains("inf"), qPrintable(t.text));
            if (t.kind == SceneText::Kind::amplitude) amplitude << t.text;
            if (t.kind == SceneText::Kind::frequency && first_frequency.isEmpty())
                first_frequency = t.text;
        }
        QCOMPARE(amplitude, amplitude_labels);
        QCOMPARE(first_frequency, first_frequency_label);

        // The surface is drawn: its middle is neither background nor missing.
        const QImage frame = view->capture_frame();
        QString seen;
        QVERIFY2(!shows(frame, *view, {25, 256, 200}, white, seen), qPrintable(seen));
    }

    // The start view shows the whole box: every corner of the grids and every
    // label anchor lands inside the widget.
    void start_view_shows_the_box_data() {
        QTest::addColumn<int>("depth");
        QTest::addColumn<double>("amp_min");
        QTest::addColumn<double>("amp_max");
        QTest::addRow("start values") << 600 << 0.0 << 25.0;
        QTest::addRow("depth 4000") << 4000 << 0.0 << 25.0;
        QTest::addRow("depth 10") << 10 << 0.0 << 25.0;
        QTest::addRow("-10..10") << 600 << -10.0 << 10.0;
        QTest::addRow("tall amplitude span") << 100 << 0.0 << 200.0;
    }
    void start_view_shows_the_box() {
        QFETCH(int, depth);
        QFETCH(double, amp_min);
        QFETCH(double, amp_max);
        view->resize(300, 500);                  // taller than wide
        const WaterfallBuffer shown(depth, 64);  // read while the view shows it
        view->build_scene(surface_params(depth, 64, amp_min, amp_max), shown);
        const QRectF inside(0, 0, view->width(), view->height());
        std::vector<ScenePoint> points;
        const SceneGrids& g = view->grids();
        for (const GridSpec* grid : {&g.xgrid, &g.ygrid, &g.zgrid})
            for (const auto& s : grid_segments(*grid)) points.insert(points.end(), {s.a, s.b});
        for (const auto& t : view->labels()) points.push_back(t.position);
        for (const auto& p : points) {
            const QPointF at = view->project(p);
            QVERIFY2(inside.contains(at), qPrintable(QStringLiteral("%1 %2 %3 -> %4 %5")
                                                         .arg(p.x)
                                                         .arg(p.y)
                                                         .arg(p.z)
                                                         .arg(at.x())
                                                         .arg(at.y())));
        }
    }

    // "Fit height to data": the data's finite range over the box's height,
    // in heights, colours and amplitude labels; the parameters stay.
    void fit_height_to_data() {
        const auto p = surface_params(120, 64, 0, 25);
        WaterfallBuffer h(120, 64);
        fill(h, 60, 0.0);
        fill(h, 60, 2.0);  // the newest half
        h.push_row(std::vector<double>(64, std::numeric_limits<double>::infinity()));
        view->build_scene(p, h);
        const auto texts = [&] {
            QStringList out;
            for (const auto& t : view->labels())
                if (t.kind == SceneText::Kind::amplitude) out << t.text;
            return out;
        };
        const QStringList specified = texts();
        QCOMPARE(specified.first(), QStringLiteral("0.0"));
        QCOMPARE(specified.last(), QStringLiteral("25.0"));

        view->set_height_fit(true, h);
        QVERIFY(view->height_fit_on());
        QCOMPARE(texts(), QStringList({"0.0", "0.33", "0.67", "1.0", "1.33", "1.67", "2.0"}));
        QCOMPARE(view->height_fit().scale * 2.0 + view->height_fit().offset, 25.0);
        // Seen from above, the newest rows (2 dB) take the colour of the box's top.
        look_down(*view, 120);
        QString seen;
        const QImage fitted = view->capture_frame();
        QVERIFY2(shows(fitted, *view, {20.3, 240, 250},
                       height_colour(view->colour_coefficients(), 25), seen),
                 qPrintable(seen));

        // Later rows move the fit with them.
        h.push_row(std::vector<double>(64, 4.0));
        view->update_surface(h);
        QCOMPARE(texts().last(), QStringLiteral("4.0"));

        // Off: the specified heights and labels again.
        view->set_height_fit(false, h);
        QVERIFY(view->height_fit().identity());
        QCOMPARE(texts(), specified);
        const QImage plain = view->capture_frame();
        QVERIFY2(shows(plain, *view, {20.3, 240, 20}, height_colour(view->colour_coefficients(), 2),
                       seen),
                 qPrintable(seen));
    }

    // One value everywhere sits in the middle of the box.
    void fit_height_of_one_value() {
        WaterfallBuffer h(60, 32);
        fill(h, 60, 1.0);
        view->build_scene(surface_params(60, 32, -10, 10), h);
        view->set_height_fit(true, h);
        QCOMPARE(view->height_fit().scale * 1.0 + view->height_fit().offset, 0.0);
    }

    void reset_view_returns_to_the_start() {
        const WaterfallBuffer shown(600, 64);  // read while the view shows it
        view->build_scene(surface_params(600, 64), shown);
        OrbitCamera& cam = view->camera();
        const QVector3D centre = cam.centre();
        const float distance = cam.distance();
        cam.orbit(80, -40);
        cam.zoom(3);
        cam.pan(30, 20, view->height());
        view->reset_view();
        QCOMPARE(cam.azimuth(), 40.0f);
        QCOMPARE(cam.elevation(), 30.0f);
        QCOMPARE(cam.distance(), distance);
        QCOMPARE(cam.centre(), centre);
    }

    // The 3D page's context menu in the program: off at start, and the
    // entries act on the view with the program's history.
    void context_menu_in_the_program() {
        ProgramFixture f;
        f.start();
        Ui_MainWindow& ui = f.ui();
        QTest::mouseClick(ui.dimension_radio3, Qt::LeftButton);
        QVERIFY(!ui.surface_menu->fit_height_action->isChecked());
        QVERIFY(!ui.threeDWidget->height_fit_on());
        ui.waterfall.push_row(std::vector<double>(1024, 1.0));
        ui.waterfall.push_row(std::vector<double>(1024, 3.0));
        ui.redraw();
        ui.surface_menu->fit_height_action->trigger();
        QVERIFY(ui.threeDWidget->height_fit_on());
        QCOMPARE(ui.threeDWidget->height_fit().scale * 3.0 + ui.threeDWidget->height_fit().offset,
                 25.0);
        QCOMPARE(ui.amp_max.value(), 25.0);  // the parameters stay
        ui.threeDWidget->camera().orbit(50, 20);
        ui.surface_menu->reset_view_action->trigger();
        QCOMPARE(ui.threeDWidget->camera().azimuth(), 40.0f);
        // A right-click asks for the menu.
        const QPoint at(100, 100);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, ui.threeDWidget->mapToGlobal(at));
        QApplication::sendEvent(ui.threeDWidget, &e);
        QTRY_VERIFY(ui.surface_menu->menu()->isVisible());
        ui.surface_menu->menu()->close();
    }
};

QTEST_MAIN(TestSurfaceView)
#include "test_surface_view.moc"
