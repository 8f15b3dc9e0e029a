// SPDX-License-Identifier: GPL-3.0-or-later
// What the 2D page assumes about the plot library's internals, checked on
// real plots shown on the display: one check for each assumption listed in
// views/paint/plot_internals.h (numbered as there), so that a library update
// that breaks one fails here rather than on the screen.
#include <qcustomplot.h>
#include <QtTest>
#include <memory>

#include "views/paint/area_composite.h"
#include "views/paint/plot_internals.h"

namespace {
using Buffers = PlotInternals::Buffers;

// A plot on the display, replotted once. The grid is hidden so that a probe
// sees only what was put there.
class ShownPlot {
  public:
    ShownPlot() {
        plot.resize(400, 300);
        plot.xAxis->grid()->setVisible(false);
        plot.yAxis->grid()->setVisible(false);
        plot.show();
        if (!QTest::qWaitForWindowExposed(&plot)) qFatal("the plot is not shown");
        plot.replot();
    }
    // A point well inside the axis rect, n probes from its top left corner.
    QPoint spot(int n) const {
        const QRect r = plot.axisRect()->rect();
        return r.topLeft() + QPoint(20 + 20 * (n % 8), 20 + 20 * (n / 8));
    }
    QCPLayer* insert_layer(int index, const QString& name, bool buffered) {
        auto* l = new QCPLayer(&plot, name);
        PlotInternals::insert_layer(&plot, index, l);
        if (buffered) l->setMode(QCPLayer::lmBuffered);
        return l;
    }

    QCustomPlot plot;
};

// A filled square of 8 x 8 pixels at `at` (widget pixels) on a layer.
QCPItemRect* probe(QCustomPlot& plot, const QString& layer, QPoint at, const QColor& colour) {
    auto* item = new QCPItemRect(&plot);
    for (QCPItemPosition* p : {item->topLeft, item->bottomRight})
        p->setType(QCPItemPosition::ptAbsolute);
    item->topLeft->setCoords(at.x(), at.y());
    item->bottomRight->setCoords(at.x() + 8, at.y() + 8);
    item->setPen(Qt::NoPen);
    item->setBrush(colour);
    item->setLayer(layer);
    return item;
}

// The pixel of a buffer's pixmap in the middle of the probe at `at`.
QRgb pixel(const QPixmap& pixmap, QPoint at) {
    const qreal dpr = pixmap.devicePixelRatio();
    return pixmap.toImage().pixel((QPointF(at + QPoint(4, 4)) * dpr).toPoint());
}

std::vector<qint64> stamps(const Buffers& buffers) {
    std::vector<qint64> s;
    for (const auto& b : buffers) s.push_back(buffer_stamp(b.data()));
    return s;
}

// The first pixel where two pictures differ, or nothing.
std::optional<QPoint> first_difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return QPoint(-1, -1);
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c)
            if (x.pixel(c, r) != y.pixel(c, r)) return QPoint(c, r);
    return std::nullopt;
}

// Writes what happens during a replot, in order: the plot's signals, the
// ticks a ticker makes and the widget's paints.
class ReplotLog : public QObject {
  public:
    explicit ReplotLog(QCustomPlot& plot) {
        connect(&plot, &QCustomPlot::beforeReplot, this, [this] { add("before"); });
        connect(&plot, &QCustomPlot::afterLayout, this, [this] { add("layout"); });
        connect(&plot, &QCustomPlot::afterReplot, this, [this] { add("after"); });
        plot.installEventFilter(this);
    }
    // Consecutive repeats (ticks for each axis) are written once.
    void add(const QString& what) {
        if (entries.isEmpty() || entries.last() != what) entries.append(what);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) add("paint");
        return false;
    }
    QStringList entries;
};

class LoggingTicker : public QCPAxisTicker {
  public:
    explicit LoggingTicker(ReplotLog* log) : log_(log) {}
    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks,
                  QVector<QString>* tickLabels) override {
        log_->add("ticks");
        QCPAxisTicker::generate(range, locale, formatChar, precision, ticks, subTicks, tickLabels);
    }

  private:
    ReplotLog* log_;
};
}  // namespace

class TestPlotInternals : public QObject {
    Q_OBJECT
  private slots:
    // 1, 3. Buffers per layer group, which buffer each layer paints into, and
    // the buffers' pixmaps. Fails when the library groups layers into buffers
    // otherwise, lets a layer paint elsewhere than layer_buffer() says, makes
    // new buffer objects at every replot, or keeps its buffers in anything but
    // a pixmap of the viewport's size in device pixels.
    void buffers_follow_the_layer_groups_data() {
        QTest::addColumn<bool>("bottom");        // a buffered layer under all (the image's)
        QTest::addColumn<bool>("above_axes");    // a buffered layer above "axes" (clock axis)
        QTest::addColumn<QStringList>("order");  // the layers, bottom first
        QTest::addColumn<QList<int>>("buffer_of");
        QTest::addColumn<int>("buffers");
        const QStringList own = {"background", "grid", "main", "axes", "legend", "overlay"};
        QTest::newRow("the library's layers")
            << false << false << own << QList<int>{0, 0, 0, 0, 0, 1} << 2;
        QTest::newRow("a buffered layer at the bottom: the first buffer stays empty")
            << true << false
            << QStringList{"image", "background", "grid", "main", "axes", "legend", "overlay"}
            << QList<int>{1, 2, 2, 2, 2, 2, 3} << 4;
        QTest::newRow("a buffered layer above the axes")
            << false << true
            << QStringList{"background", "grid", "main", "axes", "time", "legend", "overlay"}
            << QList<int>{0, 0, 0, 0, 1, 2, 3} << 4;
        QTest::newRow("both, as the page with the clock time axis")
            << true << true << QStringList{"image", "background", "grid",   "main",
                                           "axes",  "time",       "legend", "overlay"}
            << QList<int>{1, 2, 2, 2, 2, 3, 4, 5} << 6;
    }
    void buffers_follow_the_layer_groups() {
        QFETCH(bool, bottom);
        QFETCH(bool, above_axes);
        QFETCH(QStringList, order);
        QFETCH(QList<int>, buffer_of);
        QFETCH(int, buffers);
        ShownPlot s;
        QCustomPlot& plot = s.plot;
        if (bottom) s.insert_layer(0, "image", true);
        if (above_axes) s.insert_layer(plot.layer("axes")->index() + 1, "time", true);
        QCOMPARE(plot.layerCount(), order.size());
        for (int i = 0; i < order.size(); ++i) QCOMPARE(plot.layer(i)->name(), order[i]);
        for (int i = 0; i < order.size(); ++i)
            probe(plot, order[i], s.spot(i), QColor::fromHsv(i * 40, 255, 255));
        plot.replot();

        const Buffers& list = PlotInternals::paint_buffers(&plot);
        QCOMPARE(list.size(), buffers);
        for (int i = 0; i < order.size(); ++i)
            QVERIFY2(PlotInternals::layer_buffer(plot.layer(i)) == list[buffer_of[i]],
                     qPrintable(order[i]));
        const QSize device =
            (QSizeF(plot.viewport().size()) * plot.bufferDevicePixelRatio()).toSize();
        for (const auto& b : list) {
            const QPixmap* pixmap = PlotInternals::buffer_pixmap(b.data());
            QVERIFY(pixmap);
            QCOMPARE(pixmap->size(), device);
            QCOMPARE(pixmap->devicePixelRatio(), plot.bufferDevicePixelRatio());
        }
        // Each layer's probe is in its own buffer and in no other.
        for (int i = 0; i < order.size(); ++i)
            for (int b = 0; b < list.size(); ++b) {
                const bool drawn =
                    qAlpha(pixel(*PlotInternals::buffer_pixmap(list[b].data()), s.spot(i))) != 0;
                QVERIFY2(drawn == (b == buffer_of[i]),
                         qPrintable(QStringLiteral("layer %1, buffer %2").arg(order[i]).arg(b)));
            }

        const Buffers before = list;
        plot.replot();
        QCOMPARE(PlotInternals::paint_buffers(&plot), before);
    }

    // 1, 5. Fails when a new plot already has buffers, or a layer has one
    // before the first replot (the page would paint into nothing).
    void a_new_plot_has_no_buffers_until_it_replots() {
        QCustomPlot plot;
        QVERIFY(PlotInternals::paint_buffers(&plot).isEmpty());
        QVERIFY(!PlotInternals::layer_buffer(plot.layer("overlay")));
        plot.replot();
        QVERIFY(!PlotInternals::paint_buffers(&plot).isEmpty());
        QVERIFY(PlotInternals::layer_buffer(plot.layer("overlay")));
        QVERIFY(!PlotInternals::buffers_invalidated(&plot));
    }

    // 2, 3. The library's own paint (the widget grabbed) against the
    // background and the buffers' pixmaps drawn by parts, as the page paints.
    // Fails when the library paints anything else, in another order, or
    // draws its background or buffers elsewhere than at the origin.
    void paint_is_background_then_buffers_data() {
        QTest::addColumn<bool>("brush");
        QTest::addColumn<bool>("pixmap");
        QTest::addColumn<bool>("scaled");
        QTest::newRow("a brush") << true << false << false;
        QTest::newRow("a pixmap over a brush") << true << true << false;
        QTest::newRow("a scaled pixmap, no brush") << false << true << true;
    }
    void paint_is_background_then_buffers() {
        QFETCH(bool, brush);
        QFETCH(bool, pixmap);
        QFETCH(bool, scaled);
        ShownPlot s;
        QCustomPlot& plot = s.plot;
        s.insert_layer(0, "image", true);
        plot.setBackground(brush ? QBrush(QColor(20, 40, 60)) : QBrush(Qt::NoBrush));
        if (pixmap) {
            QPixmap p(150, 100);
            p.fill(QColor(200, 120, 10));
            QPainter painter(&p);
            painter.fillRect(QRect(10, 10, 60, 30), QColor(0, 90, 250));
            painter.end();
            plot.setBackground(p, scaled, Qt::KeepAspectRatioByExpanding);
        }
        // Overlapping probes, the upper ones half transparent: the order shows.
        probe(plot, "image", s.spot(0), QColor(255, 0, 0));
        probe(plot, "main", s.spot(0) + QPoint(3, 3), QColor(0, 255, 0, 128));
        probe(plot, "overlay", s.spot(0) + QPoint(6, 6), QColor(0, 0, 255, 128));
        plot.replot();

        const QImage screen = plot.grab().toImage();
        const qreal dpr = plot.devicePixelRatioF();
        QImage composed((QSizeF(plot.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        composed.setDevicePixelRatio(dpr);
        composed.fill(Qt::transparent);
        {
            QCPPainter painter(&composed);
            // In three bands across the probes, as a paint of parts goes.
            const int cut1 = s.spot(0).y() + 2, cut2 = s.spot(0).y() + 9;
            for (const QRect& band :
                 {QRect(0, 0, plot.width(), cut1), QRect(0, cut1, plot.width(), cut2 - cut1),
                  QRect(0, cut2, plot.width(), plot.height() - cut2)}) {
                PlotInternals::paint_background(&plot, painter, band);
                for (const auto& b : PlotInternals::paint_buffers(&plot))
                    draw_buffer_part(painter, b.data(), band);
            }
        }
        const auto diff = first_difference(screen, composed);
        QVERIFY2(
            !diff,
            diff ? qPrintable(
                       QStringLiteral("first difference at %1,%2").arg(diff->x()).arg(diff->y()))
                 : "");
    }

    // 3, 5. A buffer's stamp (its pixmap's cacheKey) changes exactly when the
    // buffer is cleared or painted into. Fails when the key stays on a change
    // (the page would show a stale composite) or changes when the buffer is
    // only drawn elsewhere (composites would never be reused), or when a
    // buffered layer's replot redraws other buffers too.
    void a_buffer_stamp_changes_when_drawn_into_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("changed");  // "none", "own" (the overlay's buffer) or "all"
        QTest::newRow("the widget painted") << 0 << "none";
        QTest::newRow("the layer replotted") << 1 << "own";
        QTest::newRow("the layer drawn into its buffer") << 2 << "own";
        QTest::newRow("the buffer cleared") << 3 << "own";
        QTest::newRow("the plot replotted") << 4 << "all";
    }
    void a_buffer_stamp_changes_when_drawn_into() {
        QFETCH(int, action);
        QFETCH(QString, changed);
        ShownPlot s;
        QCustomPlot& plot = s.plot;
        QCPLayer* overlay = plot.layer("overlay");
        probe(plot, "main", s.spot(0), Qt::red);
        probe(plot, "overlay", s.spot(1), Qt::blue);
        plot.replot();
        const Buffers& list = PlotInternals::paint_buffers(&plot);
        const qsizetype own = list.indexOf(PlotInternals::layer_buffer(overlay));
        QVERIFY(own >= 0);
        const std::vector<qint64> before = stamps(list);
        for (qint64 stamp : before) QVERIFY(stamp != 0);
        switch (action) {
            case 0:
                plot.repaint();
                (void)plot.grab();
                break;
            case 1:
                overlay->replot();
                break;
            case 2:
                PlotInternals::draw_layer_to_buffer(overlay);
                break;
            case 3:
                list[own]->clear(Qt::transparent);
                break;
            case 4:
                plot.replot();
                break;
        }
        const std::vector<qint64> after = stamps(list);
        QCOMPARE(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            const bool expected = changed == "all" || (changed == "own" && qsizetype(i) == own);
            QVERIFY2((after[i] != before[i]) == expected, qPrintable(QString::number(i)));
        }
    }

    // 4. Fails when drawing a layer into its buffer clears the buffer first
    // (the page clears only the area it redraws) or draws nothing.
    void drawing_a_layer_keeps_what_its_buffer_holds() {
        ShownPlot s;
        QCustomPlot& plot = s.plot;
        QCPLayer* overlay = plot.layer("overlay");
        QCPItemRect* item = probe(plot, "overlay", s.spot(0), Qt::blue);
        plot.replot();
        const auto buffer = PlotInternals::layer_buffer(overlay);
        QVERIFY(buffer);
        QCPPainter* painter = buffer->startPainting();
        QVERIFY(painter);
        painter->fillRect(QRect(s.spot(1), QSize(8, 8)), Qt::red);
        delete painter;
        buffer->donePainting();
        // Moved without a replot: only the draw below can put it there.
        item->topLeft->setCoords(s.spot(2).x(), s.spot(2).y());
        item->bottomRight->setCoords(s.spot(2).x() + 8, s.spot(2).y() + 8);

        PlotInternals::draw_layer_to_buffer(overlay);
        const QPixmap& pixmap = *PlotInternals::buffer_pixmap(buffer.data());
        QCOMPARE(QColor(pixel(pixmap, s.spot(1))), QColor(Qt::red));
        QCOMPARE(QColor(pixel(pixmap, s.spot(2))), QColor(Qt::blue));
    }

    // 5. Which changes need a full replot before a layer can be painted
    // alone, and a buffered layer's replot choosing between the two. Fails
    // when the library stops marking buffers for such a change (the page
    // would paint a stale buffer) or marks them when nothing changed (every
    // repaint would become a full replot).
    void invalidated_buffers_need_a_full_replot_data() {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("invalidated");
        QTest::newRow("nothing changed") << 0 << false;
        QTest::newRow("an item moved to another layer") << 1 << true;
        QTest::newRow("a logical layer made buffered") << 2 << true;
        QTest::newRow("a buffered layer made logical") << 3 << true;
    }
    void invalidated_buffers_need_a_full_replot() {
        QFETCH(int, change);
        QFETCH(bool, invalidated);
        ShownPlot s;
        QCustomPlot& plot = s.plot;
        QCPLayer* mine = s.insert_layer(plot.layerCount(), "mine", true);
        QCPItemRect* item = probe(plot, "main", s.spot(0), Qt::red);
        probe(plot, "mine", s.spot(1), Qt::blue);
        plot.replot();
        QVERIFY(!PlotInternals::buffers_invalidated(&plot));
        switch (change) {
            case 1:
                item->setLayer("axes");
                break;
            case 2:
                plot.layer("main")->setMode(QCPLayer::lmBuffered);
                break;
            case 3:
                plot.layer("overlay")->setMode(QCPLayer::lmLogical);
                break;
        }
        QCOMPARE(PlotInternals::buffers_invalidated(&plot), invalidated);
        int replots = 0;
        connect(&plot, &QCustomPlot::beforeReplot, this, [&replots] { ++replots; });
        mine->replot();
        QCOMPARE(replots, invalidated ? 1 : 0);
        QVERIFY(!PlotInternals::buffers_invalidated(&plot));
    }

    // 6. Fails when a queued replot no longer shows in the flag (the page
    // would paint layers a full replot is about to redraw anyway), comes more
    // than once or not at all, or leaves the flag set.
    void a_queued_replot_comes_once_later() {
        ShownPlot s;
        QCustomPlot& plot = s.plot;
        QCoreApplication::processEvents();
        int replots = 0;
        connect(&plot, &QCustomPlot::beforeReplot, this, [&replots] { ++replots; });
        QVERIFY(!PlotInternals::replot_queued(&plot));
        for (int i = 0; i < 3; ++i) plot.replot(QCustomPlot::rpQueuedReplot);
        QVERIFY(PlotInternals::replot_queued(&plot));
        QCOMPARE(replots, 0);
        QTRY_COMPARE(replots, 1);
        QVERIFY(!PlotInternals::replot_queued(&plot));
        QTest::qWait(50);
        QCOMPARE(replots, 1);
    }

    // 7. Fails when the order changes: the page gives the tickers the axis
    // lengths on beforeReplot, the clock ticker names the axis while it makes
    // its ticks, and afterLayout checks what the layout made of them. Fails
    // too when the widget is no longer repainted inside replot() under the
    // default priority (the default plotting hints ask for it): the paint
    // pacing measures a full replot's cost as the time replot() takes.
    void a_replot_goes_through_its_steps_in_order() {
        ShownPlot s;
        QCustomPlot& plot = s.plot;
        QCoreApplication::processEvents();
        ReplotLog log(plot);
        plot.xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new LoggingTicker(&log)));
        plot.replot();
        QVERIFY2(log.entries == (QStringList{"before", "ticks", "layout", "paint", "after"}),
                 qPrintable(log.entries.join(", ")));
    }

    // 7. The axis' tick set-up alone makes its ticks for the range now, through
    // its ticker. Fails when the library renames it or makes the ticks elsewhere
    // (the clock time axis would keep old ticks after a new row).
    void setting_up_an_axis_ticks_follows_its_range() {
        ShownPlot s;
        QCustomPlot& plot = s.plot;
        auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
        ticker->setTickStep(25);
        ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
        plot.xAxis->setTicker(ticker);
        plot.xAxis->setRange(0, 100);
        plot.replot();
        QCOMPARE(plot.xAxis->tickVector(), (QVector<double>{0, 25, 50, 75, 100}));
        plot.xAxis->setRange(200, 300);
        // Not yet: the ticks come with a replot or the set-up.
        QCOMPARE(plot.xAxis->tickVector().first(), 0.0);
        PlotInternals::setup_tick_vectors(plot.xAxis);
        QCOMPARE(plot.xAxis->tickVector(), (QVector<double>{200, 225, 250, 275, 300}));
        QCOMPARE(plot.xAxis->tickVectorLabels(),
                 (QVector<QString>{"200", "225", "250", "275", "300"}));
    }

    // 8. Fails when a layer put into the list is not found by name or index,
    // is painted out of its place, or is not deleted with the plot or by
    // removeLayer() (it would leak, or be deleted twice).
    void a_layer_put_into_the_list_is_a_layer_data() {
        QTest::addColumn<QString>("above");  // the layer it is put right above; "" for the bottom
        QTest::addColumn<bool>("over_main");
        QTest::newRow("at the bottom") << "" << false;
        QTest::newRow("above the grid, under main") << "grid" << false;
        QTest::newRow("above the axes") << "axes" << true;
        QTest::newRow("at the top") << "overlay" << true;
    }
    void a_layer_put_into_the_list_is_a_layer() {
        QFETCH(QString, above);
        QFETCH(bool, over_main);
        auto s = std::make_unique<ShownPlot>();
        QCustomPlot& plot = s->plot;
        const int index = above.isEmpty() ? 0 : plot.layer(above)->index() + 1;
        QPointer<QCPLayer> mine = s->insert_layer(index, "mine", true);
        QCOMPARE(plot.layer("mine"), mine.data());
        QCOMPARE(plot.layer(index), mine.data());
        for (int i = 0; i < plot.layerCount(); ++i) QCOMPARE(plot.layer(i)->index(), i);
        QVERIFY(!PlotInternals::layer_buffer(mine));

        probe(plot, "main", s->spot(0), Qt::red);
        probe(plot, "mine", s->spot(0), Qt::blue);
        plot.replot();
        QVERIFY(PlotInternals::layer_buffer(mine));
        const QImage screen = plot.grab().toImage();
        const QColor seen = screen.pixelColor(
            (QPointF(s->spot(0) + QPoint(4, 4)) * plot.devicePixelRatioF()).toPoint());
        QCOMPARE(seen, QColor(over_main ? Qt::blue : Qt::red));

        QPointer<QCPLayer> other = s->insert_layer(index, "other", false);
        QVERIFY(plot.removeLayer(other));
        QVERIFY(other.isNull());
        plot.replot();
        s.reset();
        QVERIFY(mine.isNull());
    }

    // 9. Fails when the brush given to the plot is no longer what the member
    // holds (the page would paint another background under its layers).
    void the_background_brush_is_the_one_given_data() {
        QTest::addColumn<QBrush>("brush");
        QTest::newRow("black") << QBrush(Qt::black);
        QTest::newRow("a colour with alpha") << QBrush(QColor(10, 200, 30, 100));
        QTest::newRow("a pattern") << QBrush(Qt::darkBlue, Qt::Dense4Pattern);
        QTest::newRow("none") << QBrush(Qt::NoBrush);
    }
    void the_background_brush_is_the_one_given() {
        QFETCH(QBrush, brush);
        QCustomPlot plot;
        plot.setBackground(brush);
        QCOMPARE(PlotInternals::background_brush(&plot), brush);
    }
};

QTEST_MAIN(TestPlotInternals)
#include "test_plot_internals.moc"
