// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>
#include <QtTest>
#include <cmath>
#include <limits>
#include <vector>

#include "files/csv_waterfall.h"
#include "support/test_files.h"

namespace {
// Checks the CSV form of a waterfall in both directions: files are written and compared byte for
// byte, texts are parsed from memory, and written files are read back and compared cell by cell.
// Further tests cover refused input, failed writes, progress reports and cancelling. The helpers
// flatten a buffer newest row first, the order of the rows in the file, so expected lists read
// like the text. All tests share one temporary directory, so they use different file names in it,
// and none.csv must not be created by any of them.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Flattened logical history, newest row first.
QList<double> cells(const WaterfallBuffer& h) {
    std::vector<double> all;
    h.copy_to(all);
    return QList<double>(all.begin(), all.end());
}

// Runs as the unprivileged user "nobody" while it lives, when the test runs as
// root (who may write into any folder); as any other user it changes nothing.
class UnprivilegedScope {
  public:
    // The answer is stored before the switch, because afterwards geteuid() would report 65534 and
    // the destructor could not tell that root must be restored.
    UnprivilegedScope() : was_root_(::geteuid() == 0) {
        // seteuid changes the effective user alone. The saved user id stays 0, which is what
        // allows the destructor to go back.
        if (was_root_ && ::seteuid(65534) != 0) qFatal("cannot act as nobody");
    }
    ~UnprivilegedScope() {
        // Ends the process, since later tests run as the wrong user would fail for reasons of
        // their own.
        if (was_root_ && ::seteuid(0) != 0) qFatal("cannot return to root");
    }
    // A copy would return to root in its own destructor while the first object is still meant to
    // hold the lower rights.
    UnprivilegedScope(const UnprivilegedScope&) = delete;
    UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

  private:
    bool was_root_;
};

// Equal cell for cell, NaN matching NaN.
bool same_cells(const QList<double>& a, const QList<double>& b) {
    // The sizes are compared first because the loop uses a's length to index b. Since == is used
    // on the cells, 0.0 and -0.0 count as equal.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return true;
}

// For failure messages only. QString::number gives six significant digits here, so two cells that
// differ can print alike: 0.30000000000000004 shows as 0.3.
QString describe(const QList<double>& v) {
    QStringList parts;
    for (double x : v) parts << QString::number(x);
    return parts.join(u',');
}

// Parses with default parameters as the current ones. The view does not own the bytes, so text
// must live until the call returns, and its length is passed explicitly.
std::optional<LoadedWaterfall> parse(const QByteArray& text, QString* error = nullptr) {
    return parse_csv(std::string_view(text.constData(), size_t(text.size())), ViewerParameters{},
                     error);
}
}  // namespace

class TestCsvWaterfall : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this before each test function and each data row, and skips the body if it
    // fails.
    void init() { QVERIFY(dir_.isValid()); }

    void header_at_start_values() {
        const QString path = dir_.filePath(QStringLiteral("start.csv"));
        const ViewerParameters p;
        QString error;
        // No row was pushed into this buffer, so every cell is without value and must be written
        // as nan.
        QVERIFY2(write_csv(path, p, WaterfallBuffer(p.waterfall_depth, p.waterfall_fbins), &error),
                 qPrintable(error));
        const QByteArray bytes = file_bytes_or_empty(path);
        QVERIFY(bytes.endsWith('\n'));
        // The final line end is cut off first, or split() would add an empty last element. What
        // remains is 1 header line and 600 rows, 601 in all.
        const QList<QByteArray> lines = bytes.chopped(1).split('\n');
        QCOMPARE(lines.size(), 601);
        QVERIFY(lines[0].startsWith(
            "Spectrum length,1024,Spectrum depth,600,Sampling period,1000,Amplitude minimum,0,"
            "Amplitude maximum,25,Frequency offset,9600,None,None"));
        const QList<QByteArray> header = lines[0].split(',');
        QCOMPARE(header.size(), 1024);
        // Six name and value pairs fill 12 cells, and None pads the header to the row length: 1024
        // - 12 = 1012 of them.
        QCOMPARE(header.count("None"), 1024 - 12);
        const QList<QByteArray> row = lines[600].split(',');
        QCOMPARE(row.size(), 1024);
        QCOMPARE(row.count("nan"), 1024);
    }

    void small_file_layout() {
        ViewerParameters p;
        p.waterfall_fbins = 4;
        p.waterfall_depth = 3;
        p.sampling_period = 7;
        // The parameter keeps a text: made from the number 25 it is written as 25.0, while the
        // start value in the test above is written as 25.
        p.amp_max = RealParameter::from_text(25);
        WaterfallBuffer h(3, 4);
        // Pushed first, so it is the older row and lands on the second data line. The third row is
        // not pushed and comes out as nan.
        h.push_row(std::vector<double>{-0.25, 1e-05, 1.5e16, 2});
        h.push_row(std::vector<double>{1.5, kNaN, -kInf, 0.1 + 0.2});
        const QString path = dir_.filePath(QStringLiteral("small.csv"));
        QVERIFY(write_csv(path, p, h, nullptr));
        // With N = 4 the header still has its 12 cells and no padding. The numbers show the
        // written form: a whole number gets .0, large and small ones get an exponent of at least
        // two digits, and 0.1 + 0.2 keeps the 17 digits needed to read back the same value.
        QCOMPARE(file_bytes_or_empty(path),
                 QByteArray("Spectrum length,4,Spectrum depth,3,Sampling period,7,"
                            "Amplitude minimum,0,Amplitude maximum,25.0,Frequency offset,9600\n"
                            "1.5,nan,-inf,0.30000000000000004\n"
                            "-0.25,1e-05,1.5e+16,2.0\n"
                            "nan,nan,nan,nan\n"));
    }

    void round_trip_data() {
        QTest::addColumn<int>("bins");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("filled");  // rows pushed; the rest stay without value
        QTest::newRow("N 1") << 1 << 3 << 3;
        QTest::newRow("N 2") << 2 << 2 << 2;
        QTest::newRow("N 4") << 4 << 5 << 5;
        QTest::newRow("N 8") << 8 << 1 << 1;
        QTest::newRow("N 16 partly filled") << 16 << 6 << 2;
        QTest::newRow("N 64 empty") << 64 << 2 << 0;
        // The file is read in blocks of a few MiB: lines cross block ends, and
        // these lines are longer than a block.
        QTest::newRow("lines longer than a read block") << 524288 << 3 << 3;
    }
    void round_trip() {
        QFETCH(int, bins);
        QFETCH(int, depth);
        QFETCH(int, filled);
        ViewerParameters p;
        p.waterfall_fbins = bins;
        p.waterfall_depth = depth;
        p.sampling_period = 33;
        p.freq_offset = RealParameter::from_text(1234.5678);
        p.amp_min = RealParameter::from_text(-1e-7);
        // Must follow the changes to bins and offset, because the scale is derived from them and
        // is compared with the loaded one below. For 4 bins it is 2 * 1234.5678 / 4 = 617.2839.
        p.update_freq_scale();
        WaterfallBuffer h(depth, bins);
        // Values that are hard to carry through text: no value, infinity, negative zero, a very
        // large number, the smallest positive double, and fractions without an exact binary form.
        const double samples[] = {0.1, -2.5, kNaN, 1e300, 5e-324, -0.0, kInf, 1.0 / 3};
        for (int r = 0; r < filled; ++r) {
            std::vector<double> row(static_cast<size_t>(bins));
            // Each row starts one sample further on, and odd rows also add the column number, so
            // swapped rows or shifted columns show up. Row 1, column 7 gives samples[0] + 7 = 7.1.
            for (int c = 0; c < bins; ++c) row[size_t(c)] = samples[(r + c) % 8] + (r % 2) * c;
            h.push_row(row);
        }
        const QString path = dir_.filePath(QStringLiteral("round.csv"));
        QVERIFY(write_csv(path, p, h, nullptr));

        ViewerParameters current;
        // The file has no cells for the address and port, so the loaded parameters must take them
        // from the current ones, while the shape must come from the file.
        current.ip_adr = QStringLiteral("127.0.0.1");
        current.ip_socket = QStringLiteral("9001");
        QString error;
        const auto loaded = read_csv(path, current, &error);
        QVERIFY2(loaded.has_value(), qPrintable(error));
        const ViewerParameters& q = loaded->params;
        QCOMPARE(q.waterfall_fbins, bins);
        QCOMPARE(q.waterfall_depth, depth);
        QCOMPARE(q.sampling_period, 33);
        QCOMPARE(q.freq_offset.text(), QStringLiteral("1234.5678"));
        QCOMPARE(q.amp_min.text(), QStringLiteral("-1e-07"));
        QCOMPARE(q.amp_max.text(), QStringLiteral("25.0"));
        QCOMPARE(q.freq_scale, p.freq_scale);
        QCOMPARE(q.ip_adr, current.ip_adr);
        QCOMPARE(q.ip_socket, current.ip_socket);
        QCOMPARE(loaded->history.depth(), depth);
        QCOMPARE(loaded->history.bins(), bins);
        QVERIFY2(same_cells(cells(loaded->history), cells(h)),
                 qPrintable(describe(cells(loaded->history))));
    }

    void parse_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<int>>("shape");  // N, D, period
        QTest::addColumn<QList<double>>("history");

        // Header values are found by position, not by name, which is why a, b and c will do. Cells
        // 2, 4 and 6 are N, D and the period; cells 8, 10 and 12 are the amplitude minimum,
        // amplitude maximum and frequency offset.
        const QByteArray h2x2 =
            "Spectrum length,2,Spectrum depth,2,Sampling period,5,a,0,b,1,c,2\n";
        // Reading keeps the first D rows, which are the newest, and drops 5,6.
        QTest::newRow("more rows than D") << h2x2 + "1,2\n3,4\n5,6\n"
                                          << QList<int>{2, 2, 5} << QList<double>{1, 2, 3, 4};
        // The missing rows are the oldest ones, so the gap is filled with NaN at the end.
        QTest::newRow("fewer rows than D")
            << h2x2 + "1,2\n"
            << QList<int>{2, 2, 5} << QList<double>{1, 2, kNaN, kNaN};
        QTest::newRow("short row padded, long row cut")
            << h2x2 + "1\n3,4,5,6\n"
            << QList<int>{2, 2, 5} << QList<double>{1, kNaN, 3, 4};
        // An empty cell still holds its place: in ",7" the 7 stays in the second column.
        QTest::newRow("non-numbers are nan")
            << h2x2 + "None,abc\n,7\n"
            << QList<int>{2, 2, 5} << QList<double>{kNaN, kNaN, kNaN, 7};
        QTest::newRow("number spellings")
            << h2x2 + "+1.5, -2e3 \nNaN,INF\n"
            << QList<int>{2, 2, 5} << QList<double>{1.5, -2000, kNaN, kInf};
        // The line "#,9" is a comment from its first character and must not count as a row. If it
        // did, it would take the second place and 3,4 would be dropped.
        QTest::newRow("comments, spaces, blank lines, crlf")
            << QByteArray(
                   "# saved waterfall\r\n\r\n  Spectrum length,2,Spectrum depth,2,Sampling period,"
                   "5,a,0,b,1,c,2  # header\r\n   \r\n1,2 # newest\r\n#,9\r\n3,4\r\n")
            << QList<int>{2, 2, 5} << QList<double>{1, 2, 3, 4};
        QTest::newRow("no final line end")
            << h2x2 + "1,2\n3,4" << QList<int>{2, 2, 5} << QList<double>{1, 2, 3, 4};
        // 2.9 becomes 2, 1.99 becomes 1 and 5.5 becomes 5, so the single data row fills the whole
        // history.
        QTest::newRow("counts cut toward zero")
            << QByteArray("x,2.9,x,1.99,x,5.5,x,0,x,1,x,2\n8,9\n") << QList<int>{2, 1, 5}
            << QList<double>{8, 9};
        QTest::newRow("header longer than N") << h2x2 + "1,2\n3,4\n"
                                              << QList<int>{2, 2, 5} << QList<double>{1, 2, 3, 4};
        // A number too large for a double reads as infinity and one too small as 0, but only if
        // the whole cell is a number. Trailing letters make it NaN.
        QTest::newRow("junk after out-of-range numbers is no number")
            << h2x2 + "1e999junk,1e-400zz\n1e999,1e-400\n"
            << QList<int>{2, 2, 5} << QList<double>{kNaN, kNaN, kInf, 0};
    }
    void parse() {
        QFETCH(QByteArray, text);
        QFETCH(QList<int>, shape);
        QFETCH(QList<double>, history);
        QString error;
        // The leading :: selects the helper above; without it the name would mean this slot.
        const auto loaded = ::parse(text, &error);
        QVERIFY2(loaded.has_value(), qPrintable(error));
        QCOMPARE(loaded->params.waterfall_fbins, shape[0]);
        QCOMPARE(loaded->params.waterfall_depth, shape[1]);
        QCOMPARE(loaded->params.sampling_period, shape[2]);
        QVERIFY2(same_cells(cells(loaded->history), history),
                 qPrintable(describe(cells(loaded->history))));
    }

    void header_reals_not_checked() {
        // The amplitude and offset cells may hold anything: None becomes NaN, and a maximum of -5
        // is taken as it is. The scale is still computed from them, 2 * -0.001 / 4 = -0.0005.
        const auto loaded = ::parse("n,4,d,1,p,1,a,None,b,-5,c,-1e-3\n1\n");
        QVERIFY(loaded.has_value());
        QVERIFY(std::isnan(loaded->params.amp_min));
        QCOMPARE(loaded->params.amp_max.text(), QStringLiteral("-5.0"));
        QCOMPARE(loaded->params.freq_offset.text(), QStringLiteral("-0.001"));
        QCOMPARE(loaded->params.freq_scale, 2 * -1e-3 / 4);
    }

    void refused_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("only comments") << QByteArray("# nothing\n\n  # here\n");
        // A header alone is refused, although fewer rows than D are accepted: at least one data
        // line is needed.
        QTest::newRow("no data line") << QByteArray("n,2,d,2,p,5,a,0,b,1,c,2\n# end\n");
        QTest::newRow("eleven header cells") << QByteArray("n,2,d,2,p,5,a,0,b,1,c\n1,2\n");
        QTest::newRow("N not a number") << QByteArray("n,None,d,2,p,5,a,0,b,1,c,2\n1,2\n");
        // Cutting toward zero turns 0.5 into 0, which is below the smallest allowed length.
        QTest::newRow("N below one") << QByteArray("n,0.5,d,2,p,5,a,0,b,1,c,2\n1,2\n");
        QTest::newRow("N negative") << QByteArray("n,-4,d,2,p,5,a,0,b,1,c,2\n1,2\n");
        QTest::newRow("D nan") << QByteArray("n,2,d,nan,p,5,a,0,b,1,c,2\n1,2\n");
        QTest::newRow("D infinite") << QByteArray("n,2,d,inf,p,5,a,0,b,1,c,2\n1,2\n");
        QTest::newRow("period zero") << QByteArray("n,2,d,2,p,0,a,0,b,1,c,2\n1,2\n");
        // One more than the largest 32-bit int, 2147483647.
        QTest::newRow("period beyond int") << QByteArray("n,2,d,2,p,2147483648,a,0,b,1,c,2\n1,2\n");
        QTest::newRow("N over limit") << QByteArray("n,2097152,d,1,p,5,a,0,b,1,c,2\n1,2\n");
        // The length is half of the one refused above, so this row is about the product: 1048576 *
        // 1024 = 1073741824 cells, or 8 GiB of doubles. The data line has one cell, so the size
        // must be judged from the header.
        QTest::newRow("cells over limit") << QByteArray("n,1048576,d,1024,p,5,a,0,b,1,c,2\n1\n");
    }
    void refused() {
        QFETCH(QByteArray, text);
        QString error;
        QVERIFY(!::parse(text, &error).has_value());
        QVERIFY(!error.isEmpty());
    }

    void unreadable_file_refused() {
        QString error;
        QVERIFY(!read_csv(dir_.filePath(QStringLiteral("none.csv")), {}, &error).has_value());
        QVERIFY(error.contains(QStringLiteral("none.csv")));
    }

    void failed_write_reports() {
        // The parent folders do not exist, and writing must report that instead of creating them.
        const QString path = dir_.filePath(QStringLiteral("no/such/dir/out.csv"));
        QString error;
        QVERIFY(!write_csv(path, ViewerParameters{}, WaterfallBuffer(2, 2), &error));
        QVERIFY(!error.isEmpty());
    }

    // A folder the program may not write into, holding a file it may overwrite.
    void save_in_read_only_folder_data() {
        QTest::addColumn<bool>("file_exists");
        QTest::addColumn<bool>("file_writable");
        QTest::addColumn<bool>("saved");
        // Replacing a file through a temporary one needs write permission on the folder. This row
        // therefore requires that the existing file can also be overwritten in place.
        QTest::newRow("writable file is overwritten") << true << true << true;
        QTest::newRow("read-only file is reported") << true << false << false;
        QTest::newRow("new file is reported") << false << false << false;
    }
    void save_in_read_only_folder() {
        QFETCH(bool, file_exists);
        QFETCH(bool, file_writable);
        QFETCH(bool, saved);
        const QString folder = dir_.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/out.csv");
        if (file_exists) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old contents\n");
            old.close();
            const auto read_all =
                QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
            const auto write_all =
                QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
            QVERIFY(old.setPermissions(file_writable ? read_all | write_all : read_all));
        }
        // When the test runs as root, the files belong to root and the write is tried by another
        // user, so read and search rights must be given to group and others too.
        const auto open_dir = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                              QFileDevice::ReadOther | QFileDevice::ExeOther;
        // QTemporaryDir gives access to its owner alone, so without this the other user could not
        // even reach the inner folder. The owner keeps write permission for the tests that follow.
        QVERIFY(QFile::setPermissions(dir_.path(), open_dir | QFileDevice::WriteOwner));
        // Comes after the old file is created, because from here on an ordinary user can add
        // nothing to the folder.
        QVERIFY(QFile::setPermissions(folder, open_dir));

        ViewerParameters p;
        p.waterfall_fbins = 2;
        p.waterfall_depth = 1;
        WaterfallBuffer h(1, 2);
        h.push_row(std::vector<double>{1.5, 2.5});
        QString error;
        bool ok = false;
        {
            // Root may write anywhere; the folder's rule needs an ordinary user.
            const UnprivilegedScope as_user;
            ok = write_csv(path, p, h, &error);
        }
        // Restored before the checks: a failed check leaves the function at once, and a folder
        // still locked could not be emptied by an ordinary user.
        QVERIFY(QFile::setPermissions(folder, open_dir | QFileDevice::WriteOwner));
        QCOMPARE(ok, saved);
        // The error text must be empty exactly when the save succeeded.
        QCOMPARE(error.isEmpty(), saved);
        if (saved) {
            QVERIFY(file_bytes_or_empty(path).endsWith("\n1.5,2.5\n"));
        } else if (file_exists) {
            // A refused save must leave the old bytes untouched. When there was no file before,
            // there is nothing to compare.
            QCOMPARE(file_bytes_or_empty(path), QByteArray("old contents\n"));
        }
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // All rows use the same path, and the row for a new file needs it to be absent.
        QDir(folder).removeRecursively();
    }

    // Large enough for reports between the first and the last.
    void progress_reports_and_cancel() {
        ViewerParameters p;
        p.waterfall_fbins = 2048;
        p.waterfall_depth = 300;
        WaterfallBuffer h(p.waterfall_depth, p.waterfall_fbins);
        // 1/7 is written with 19 characters, so 2048 * 300 cells with their separators give about
        // 12 MB, enough for several read blocks.
        std::vector<double> row(size_t(p.waterfall_fbins), 1.0 / 7);
        for (int r = 0; r < p.waterfall_depth; ++r) h.push_row(row);
        const QString path = dir_.filePath(QStringLiteral("big.csv"));
        QVERIFY(write_csv(path, p, h, nullptr));

        QList<double> seen;
        const auto loaded = read_csv(path, p, nullptr, [&](double f) {
            seen << f;
            return true;
        });
        QVERIFY(loaded.has_value());
        QVERIFY2(seen.size() > 2, qPrintable(describe(seen)));
        QCOMPARE(seen.front(), 0.0);
        QCOMPARE(seen.back(), 1.0);
        // Equal neighbours are allowed; a step backwards is not.
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));

        int calls = 0;
        QString error;
        // The callback agrees once and refuses on its second call. A count of exactly 2 shows that
        // reading stops there and does not ask again.
        const auto cancelled = read_csv(path, p, &error, [&](double) { return ++calls < 2; });
        QVERIFY(!cancelled.has_value());
        QCOMPARE(calls, 2);
        QVERIFY2(error.isEmpty(), qPrintable(error));  // a cancel is not a failure to report
    }

  private:
    // Its destructor deletes the directory with the files the tests leave behind.
    QTemporaryDir dir_;
};

// No widgets are used, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestCsvWaterfall)
#include "test_csv_waterfall.moc"
