// SPDX-License-Identifier: GPL-3.0-or-later
// Saves pictures of the 3D page filled with test-generator rows, from a few
// camera angles: scene3d_shots OUTPUT_DIR [DEPTH BINS AMP_MIN AMP_MAX]
#include <QApplication>
#include <QDir>
#include <cstdio>
#include <vector>

#include "common/viewer_parameters.h"
#include "history/waterfall_buffer.h"
#include "sources/test_generator.h"
#include "views/surface/surface_view.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: scene3d_shots OUTPUT_DIR [DEPTH BINS AMP_MIN AMP_MAX]\n");
        return 2;
    }
    const QDir out(args[1]);
    ViewerParameters p;
    // The program name counts as an argument, so 6 means the directory and all four values; with
    // fewer, the defaults stay.
    if (args.size() >= 6) {
        p.waterfall_depth = args[2].toInt();
        p.waterfall_fbins = args[3].toInt();
        p.amp_min = RealParameter::from_text(args[4].toDouble());
        p.amp_max = RealParameter::from_text(args[5].toDouble());
    }
    // The tag goes into each file name, so runs with different settings can share a directory:
    // depth 200, 512 bins and amplitudes 0 and 100 give d200_n512_a0_100.
    const QString tag = QStringLiteral("d%1_n%2_a%3_%4")
                            .arg(p.waterfall_depth)
                            .arg(p.waterfall_fbins)
                            .arg(double(p.amp_min))
                            .arg(double(p.amp_max));

    WaterfallBuffer history(p.waterfall_depth, p.waterfall_fbins);
    TestGenerator gen(7);
    std::vector<double> row(size_t(p.waterfall_fbins));
    // Leave the oldest tenth empty so holes show as well.
    for (int i = 0; i < p.waterfall_depth * 9 / 10; ++i) {
        // With a depth of 200 this runs 180 times and leaves 20 rows empty; the same row vector is
        // refilled each time.
        gen.make_row(row, p.amp_min, p.amp_max);
        history.push_row(row);
    }

    SurfaceView view;
    view.resize(900, 650);
    view.set_colour_coefficients(p.amp_min, p.amp_max);
    view.build_scene(p, history);
    view.show();
    // There is no app.exec() here, so the events that show() and resize() queued are handled by
    // this call, before the first capture.
    app.processEvents();

    struct Angle {
        const char* name;
        float azimuth;
        float elevation;
        float zoom;
    };
    // A negative azimuth keeps the angles the view started with. That entry has to come first, as
    // nothing restores those angles once another entry has set its own.
    const Angle angles[] = {
        {"start", -1, 0, 0}, {"side", 20, 10, 0}, {"top", 90, 90, 0}, {"low", 60, 5, 1}};
    // Each shot returns to this distance before zoom(), so a change made for one picture does not
    // carry over to the next.
    const float start_distance = view.camera().distance();
    for (const Angle& a : angles) {
        if (a.azimuth >= 0) view.camera().set_angles(a.azimuth, a.elevation);
        view.camera().set_distance(start_distance);
        view.camera().zoom(a.zoom);
        const QString file = out.filePath(QStringLiteral("3d_%1_%2.png").arg(tag, a.name));
        // The directory must exist, as main() does not create it. A path is printed only once its
        // picture is saved; a failure ends the run but keeps the earlier pictures.
        if (!view.capture_frame().save(file)) return 1;
        std::printf("%s\n", qPrintable(file));
    }
    return 0;
}
