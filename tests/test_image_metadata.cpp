// SPDX-License-Identifier: GPL-3.0-or-later
// What an exported picture says about itself: the texts, and the
// description written into a TIFF file's first directory.
#include <QtTest>
#include <vector>

#include "common/viewer_parameters.h"
#include "files/image_metadata.h"
#include "files/tiff_description.h"
#include "history/waterfall_buffer.h"

namespace {
QByteArray u16(bool little, int v) {
    QByteArray b(2, '\0');
    b[little ? 0 : 1] = char(v & 0xff);
    b[little ? 1 : 0] = char((v >> 8) & 0xff);
    return b;
}
QByteArray u32(bool little, quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[little ? i : 3 - i] = char((v >> (8 * i)) & 0xff);
    return b;
}
QByteArray entry(bool little, int tag, int type, quint32 count, const QByteArray& value4) {
    return u16(little, tag) + u16(little, type) + u32(little, count) +
           value4.leftJustified(4, '\0');
}

// A small TIFF file: 8 bytes of "pixels" right after the header, then one
// directory with width (256), a strip offset (273) and, when given, a
// description (270) held in the entry itself.
QByteArray small_tiff(bool little, const QByteArray& old_description) {
    QByteArray t = little ? QByteArray("II*\0", 4) : QByteArray("MM\0*", 4);
    t += u32(little, 16);
    t += "PIXELS!!";
    std::vector<QByteArray> entries{entry(little, 256, 3, 1, u16(little, 2))};
    if (!old_description.isEmpty())
        entries.push_back(
            entry(little, 270, 2, quint32(old_description.size() + 1), old_description));
    entries.push_back(entry(little, 273, 4, 1, u32(little, 8)));
    t += u16(little, int(entries.size()));
    for (const auto& e : entries) t += e;
    t += u32(little, 0);
    return t;
}
}  // namespace

class TestImageMetadata : public QObject {
    Q_OBJECT
  private slots:
    void tiff_description_added_data() {
        QTest::addColumn<bool>("little");
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("little-endian") << true << QByteArray() << QByteArray("Newest row time: x");
        QTest::newRow("big-endian") << false << QByteArray() << QByteArray("Spectrum length: 4");
        QTest::newRow("replaces one there") << true << QByteArray("ab") << QByteArray("new text");
        QTest::newRow("short enough for the entry")
            << false << QByteArray("xyz") << QByteArray("abc");
    }
    void tiff_description_added() {
        QFETCH(bool, little);
        QFETCH(QByteArray, old);
        QFETCH(QByteArray, text);
        const QByteArray before = small_tiff(little, old);
        if (!old.isEmpty()) QCOMPARE(tiff_description(before), std::optional(old));
        const auto after = tiff_with_description(before, text);
        QVERIFY(after);
        QCOMPARE(tiff_description(*after), std::optional(text));
        // Only the header's directory offset changed: the image data stays put.
        QCOMPARE(after->left(4), before.left(4));
        QCOMPARE(after->mid(8, before.size() - 8), before.mid(8));
        // The other entries come along, in tag order, and there is one description.
        const QByteArray width = entry(little, 256, 3, 1, u16(little, 2));
        const QByteArray strip = entry(little, 273, 4, 1, u32(little, 8));
        const qsizetype w = after->lastIndexOf(width), s = after->lastIndexOf(strip);
        QVERIFY(w >= before.size() && s > w);
        QCOMPARE(after->mid(before.size()).count(u16(little, 270) + u16(little, 2)), 1);
    }

    void not_a_tiff_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1a\n0000000000");
        QTest::newRow("directory beyond the end")
            << QByteArray("II*\0", 4) + u32(true, 4000) + QByteArray(20, '\0');
        QTest::newRow("directory cut short") << small_tiff(true, {}).left(30);
    }
    void not_a_tiff() {
        QFETCH(QByteArray, bytes);
        QVERIFY(!tiff_with_description(bytes, "x"));
        QVERIFY(!tiff_description(bytes));
    }

    // Rows loaded from a file have no time; the newest and oldest times are
    // those of the rows that have one; the centre only when there is one.
    void texts_name_the_rows_with_times() {
        ViewerParameters p;
        WaterfallBuffer h(3, 2);
        auto texts = image_texts(p, h, 0);
        QCOMPARE(texts.value(0), (std::pair<QString, QString>{"Newest row time", "none"}));
        QCOMPARE(texts.value(1), (std::pair<QString, QString>{"Oldest row time", "none"}));
        h.push_row(std::vector<double>{1, 2}, 1797292800000);  // 2026-12-15 00:00:00.000
        h.push_row(std::vector<double>{1, 2}, 1797292801250);
        h.push_row(std::vector<double>{1, 2});  // no time: passed over
        texts = image_texts(p, h, 0);
        QCOMPARE(texts.value(0).second, QStringLiteral("2026-12-15T00:00:01.250Z"));
        QCOMPARE(texts.value(1).second, QStringLiteral("2026-12-15T00:00:00.000Z"));
        QVERIFY(!texts.last().second.contains("Centre frequency"));
        h.push_row(std::vector<double>{1, 2}, 1797292802000);  // the first row drops out
        texts = image_texts(p, h, 100e6);
        QCOMPARE(texts.value(0).second, QStringLiteral("2026-12-15T00:00:02.000Z"));
        QCOMPARE(texts.value(1).second, QStringLiteral("2026-12-15T00:00:01.250Z"));
        QVERIFY(texts.contains({"Centre frequency", "100000000.0 Hz"}));
        QCOMPARE(texts.last().first, QStringLiteral("Description"));
        QVERIFY(
            texts.last().second.startsWith("Newest row time: 2026-12-15T00:00:02.000Z\n"
                                           "Oldest row time: 2026-12-15T00:00:01.250Z\n"
                                           "Spectrum length: 1024\n"));
    }
};

QTEST_APPLESS_MAIN(TestImageMetadata)
#include "test_image_metadata.moc"
