// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "app/settings_file.h"
#include "common/log.h"

namespace {
// Marks a row whose settings file does not exist.
const QString no_file = QStringLiteral("<no file>");

// Gives an empty string when the file cannot be opened, so here a missing file and an empty one
// look alike. It decodes with the same local 8-bit encoding that put_file writes.
QString file_text(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(f.readAll());
}

// Replaces whatever the file held. The file is flushed and closed when f goes out of scope, so the
// text is on disk before the caller goes on to read_settings or save_settings. A failed open is
// recorded as a test failure, but QVERIFY returns only from this helper.
void put_file(const QString& path, const QString& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toLocal8Bit());
}

// The parameters as the dialog would show them, one text per field.
QStringList shown(const ViewerParameters& p) {
    // The order here is the order of start_values and of every "values" list below. The three
    // reals go through their own text(), which keeps the difference between "0" and "0.0".
    return {p.ip_adr,
            p.ip_socket,
            QString::number(p.waterfall_fbins),
            QString::number(p.waterfall_depth),
            p.freq_offset.text(),
            QString::number(p.sampling_period),
            p.amp_min.text(),
            p.amp_max.text()};
}

// What a default ViewerParameters shows. The reals have no decimal part here, whereas one read
// from a file gets it: a file with 9600 shows "9600.0". So a row can tell a value that was kept
// from an equal one that was read.
const QStringList start_values{"localhost", "8888", "1024", "600", "9600", "1000", "0", "25"};
}  // namespace

// Each test works on one settings file in a temporary directory and checks three things: the lines
// logged, the parameters that result and, for saving, the text left in the file. Reading is tested
// by a table of file texts, saving by separate cases.
class TestSettingsFile : public QObject {
    Q_OBJECT
  private slots:
    // QtTest calls this before each test function and each data row, so none of them sees a file
    // or log lines left by the one before.
    void init() {
        QVERIFY(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("SPECTRUM_PLOT.INI"));
        QFile::remove(path_);
        log_.clear();
        // The lambda holds this, so it must not outlive the object; cleanup() takes it away again,
        // also after a failed test.
        set_log_sink([this](const QString& line) { log_ << line; });
    }
    void cleanup() { set_log_sink({}); }

    // Each row gives the file's text, the complete log in order and the values shown afterwards.
    // The lists are compared whole, so one log line too many fails a row just as a missing one
    // does.
    void read_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QStringList>("values");

        const QString full =
            "[main_section]\nserver_ip_addr = 127.0.0.1\nsocket = 9000\nspectrum length = 2048\n"
            "spectrum depth = 300\nfrequency offset = 1200.5\nsampling period = 250\n"
            "amplitude minimum = -3\namplitude maximum = 1e-05\n";
        QTest::newRow("no file") << no_file
                                 << QStringList{"Sections: []",
                                                "Main section does not exist in config."}
                                 << start_values;
        // Section names are matched by exact case, unlike keys. With the header changed, none of
        // the valid keys below it is used.
        QTest::newRow("section in capitals")
            << QString(full).replace("main_section", "MAIN_SECTION")
            << QStringList{"Sections: ['MAIN_SECTION']", "Main section does not exist in config."}
            << start_values;
        QTest::newRow("all keys") << full
                                  << QStringList{"Sections: ['main_section']", "127.0.0.1", "9000"}
                                  << QStringList{"127.0.0.1", "9000", "2048", "300",
                                                 "1200.5",    "250",  "-3.0", "1e-05"};
        // DEFAULT is not listed among the sections, yet its keys can be used in the others:
        // %(port)s becomes 7000. A doubled percent sign stands for a single one, so h%%1 is read
        // as h%1.
        QTest::newRow("keys in any case, colon, other sections")
            << "[DEFAULT]\nport = 7000\n[first]\nx = 1\n[main_section]\nServer_IP_Addr: h%%1\n"
               "SOCKET = %(port)s\nSPECTRUM LENGTH = 16\nSpectrum Depth = 8\n"
               "Frequency Offset = 9600\nsampling period = +40\nAmplitude Minimum = nan\n"
               "amplitude MAXIMUM = inf\n[last]\n"
            << QStringList{"Sections: ['first', 'main_section', 'last']", "h%1", "7000"}
            << QStringList{"h%1", "7000", "16", "8", "9600.0", "40", "nan", "inf"};
        // Reading checks only that numbers parse and that sizes are within bounds. The socket
        // stays free text, and the amplitude minimum may equal the maximum.
        QTest::newRow("values the dialog would refuse are taken")
            << "[main_section]\nserver_ip_addr = a\nsocket = x\nspectrum length = 1000\n"
               "spectrum depth = 1\nfrequency offset = -5\nsampling period = 1\n"
               "amplitude minimum = 30\namplitude maximum = 30\n"
            << QStringList{"Sections: ['main_section']", "a", "x"}
            << QStringList{"a", "x", "1000", "1", "-5.0", "1", "30.0", "30.0"};
        // Each missing key is logged and keeps its own start value, while the one present, depth
        // 20, is still taken.
        QTest::newRow("missing keys")
            << "[main_section]\nspectrum depth = 20\n"
            << QStringList{"Sections: ['main_section']",
                           "Config key \"SERVER_IP_ADDR\" is missing; keeping localhost",
                           "Config key \"SOCKET\" is missing; keeping 8888",
                           "Config key \"Spectrum length\" is missing; keeping 1024",
                           "Config key \"Frequency offset\" is missing; keeping 9600",
                           "Config key \"Sampling period\" is missing; keeping 1000",
                           "Config key \"Amplitude minimum\" is missing; keeping 0",
                           "Config key \"Amplitude maximum\" is missing; keeping 25"}
            << QStringList{"localhost", "8888", "1024", "20", "9600", "1000", "0", "25"};
        // 1024.0 and 1e3 are whole numbers in value but not written as integers, so they are
        // refused. A key with nothing after the equals sign counts as present with an empty text,
        // not as missing. The log follows the reader's order, depth before length, not the file's.
        QTest::newRow("not numbers of their kind")
            << "[main_section]\nserver_ip_addr = a\nsocket = 1\nspectrum length = 1024.0\n"
               "spectrum depth = ten\nfrequency offset = 9600 kHz\nsampling period = 1e3\n"
               "amplitude minimum =\namplitude maximum = 7\n"
            << QStringList{"Sections: ['main_section']",
                           "a",
                           "1",
                           "Config key \"Spectrum depth\" = \"ten\" is not an integer; keeping 600",
                           "Config key \"Spectrum length\" = \"1024.0\" is not an integer; keeping "
                           "1024",
                           "Config key \"Frequency offset\" = \"9600 kHz\" is not a number; "
                           "keeping 9600",
                           "Config key \"Sampling period\" = \"1e3\" is not an integer; keeping "
                           "1000",
                           "Config key \"Amplitude minimum\" = \"\" is not a number; keeping 0"}
            << QStringList{"a", "1", "1024", "600", "9600", "1000", "0", "7.0"};
        // A real too large for a double is accepted as inf, but only if the whole text is a
        // number: 1e999 passes, 1e999junk does not. A single sign is fine, as +40 above shows; two
        // are not.
        QTest::newRow("junk after an out-of-range number, signs doubled")
            << "[main_section]\nserver_ip_addr = a\nsocket = 1\nspectrum length = +-8\n"
               "spectrum depth = -+5\nfrequency offset = 1e999junk\nsampling period = 5\n"
               "amplitude minimum = 1e-400zz\namplitude maximum = 1e999\n"
            << QStringList{"Sections: ['main_section']",
                           "a",
                           "1",
                           "Config key \"Spectrum depth\" = \"-+5\" is not an integer; keeping 600",
                           "Config key \"Spectrum length\" = \"+-8\" is not an integer; keeping "
                           "1024",
                           "Config key \"Frequency offset\" = \"1e999junk\" is not a number; "
                           "keeping 9600",
                           "Config key \"Amplitude minimum\" = \"1e-400zz\" is not a number; "
                           "keeping 0"}
            << QStringList{"a", "1", "1024", "600", "9600", "5", "0", "inf"};
        // Indented lines can continue the value above them in an INI file. Here the indentation is
        // the same throughout, so each line must still count as an entry of its own.
        QTest::newRow("every line indented alike")
            << "    [main_section]\n    server_ip_addr = 10.0.0.2\n    socket = 9000\n"
               "    spectrum length = 64\n    spectrum depth = 30\n    frequency offset = 5\n"
               "    sampling period = 20\n    amplitude minimum = 1\n"
               "    amplitude maximum = 2\n"
            << QStringList{"Sections: ['main_section']", "10.0.0.2", "9000"}
            << QStringList{"10.0.0.2", "9000", "64", "30", "5.0", "20", "1.0", "2.0"};
        // 2147483648 is one more than a signed 32-bit integer holds. The log must show it
        // unchanged, so it has to be parsed in a wider type before the bounds are checked.
        QTest::newRow("sizes out of bounds")
            << "[main_section]\nserver_ip_addr = a\nsocket = 1\nspectrum length = -8\n"
               "spectrum depth = 0\nfrequency offset = 1\nsampling period = 2147483648\n"
               "amplitude minimum = 0\namplitude maximum = 1\n"
            << QStringList{"Sections: ['main_section']",
                           "a",
                           "1",
                           "Config key \"Spectrum depth\" = 0 is outside 1 ... 1048576; "
                           "keeping 600",
                           "Config key \"Spectrum length\" = -8 is outside 1 ... 1048576; "
                           "keeping 1024",
                           "Config key \"Sampling period\" = 2147483648 is outside 1 ... "
                           "2147483647; keeping 1000"}
            << QStringList{"a", "1", "1024", "600", "1.0", "1000", "0.0", "1.0"};
        // Each size is just within its own bound, but their product, 2^40, is above the limit of
        // 2^27 cells. Both then go back to their start values together, and the other keys are
        // still taken.
        QTest::newRow("history too large")
            << "[main_section]\nserver_ip_addr = a\nsocket = 1\nspectrum length = 1048576\n"
               "spectrum depth = 1048576\nfrequency offset = 1\nsampling period = 5\n"
               "amplitude minimum = 0\namplitude maximum = 1\n"
            << QStringList{"Sections: ['main_section']", "a", "1",
                           "Config keys \"Spectrum depth\" x \"Spectrum length\" = 1048576 x "
                           "1048576 exceed 134217728 cells; keeping 600 x 1024"}
            << QStringList{"a", "1", "1024", "600", "1.0", "5", "0.0", "1.0"};
    }
    void read() {
        QFETCH(QString, text);
        QFETCH(QStringList, log);
        QFETCH(QStringList, values);
        if (text != no_file) put_file(path_, text);
        ViewerParameters p;
        read_settings(path_, p);
        QCOMPARE(log_, log);
        QCOMPARE(shown(p), values);
        // The scale is derived from two other fields and must match them whether these were read
        // or kept: with the start values it is 2 * 9600 / 1024 = 18.75.
        QCOMPARE(p.freq_scale, 2.0 * p.freq_offset / p.waterfall_fbins);
    }

    void save_at_start_values() {
        ViewerParameters p;
        // The address and socket are passed as texts beside the parameters. The socket is written
        // as the number it parses to, so 08888 ends up as 8888 in the file.
        const auto r = save_settings(path_, p.ip_adr, QStringLiteral("08888"), p);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(log_, QStringList{"Saving configuration"});
        QCOMPARE(file_text(path_),
                 QStringLiteral("[main_section]\nserver_ip_addr = localhost\nsocket = 8888\n"
                                "spectrum length = 1024\nspectrum depth = 600\n"
                                "frequency offset = 9600\nsampling period = 1000\n"
                                "amplitude minimum = 0\namplitude maximum = 25\n\n"));
    }

    // What the file held before is gone, and what was saved comes back, the
    // reals now in their real form.
    void save_then_read() {
        put_file(path_, QStringLiteral("[other]\nk = v\n[main_section]\nextra = 1\n"));
        ViewerParameters p;
        p.waterfall_fbins = 4096;
        p.waterfall_depth = 123;
        p.sampling_period = 20;
        p.amp_min = RealParameter::from_text(-12.25);
        // freq_scale depends on waterfall_fbins, so it is brought up to date after the change
        // above.
        p.update_freq_scale();
        // Percent signs have a meaning when the file is read, so saving must escape them for this
        // address to come back unchanged.
        const QString address = QStringLiteral("host%1 %%(x)s");
        QVERIFY(save_settings(path_, address, QStringLiteral(" 7001 "), p).ok);

        const QString saved = file_text(path_);
        QVERIFY(!saved.contains(QStringLiteral("other")));
        QVERIFY(!saved.contains(QStringLiteral("extra")));

        // Drops the line logged by saving, so that the comparison below sees only what reading
        // logs.
        log_.clear();
        ViewerParameters back;
        read_settings(path_, back);
        QCOMPARE(log_, (QStringList{"Sections: ['main_section']", address, "7001"}));
        QCOMPARE(shown(back),
                 (QStringList{address, "7001", "4096", "123", "9600.0", "20", "-12.25", "25.0"}));
    }

    void save_refused_data() {
        QTest::addColumn<QString>("socket");
        QTest::newRow("letters") << "port";
        QTest::newRow("empty") << "";
        QTest::newRow("fraction") << "8888.5";
        // Twenty nines, about 1e20, while an unsigned 64-bit integer ends near 1.8e19.
        QTest::newRow("too long for 64 bits") << "99999999999999999999";
    }
    // A socket that is not an integer must be refused before the file is opened for writing: the
    // old content has to survive, and the error has to name the field.
    void save_refused() {
        QFETCH(QString, socket);
        const QString before = QStringLiteral("[main_section]\nsocket = 1\n");
        put_file(path_, before);
        const auto r = save_settings(path_, QStringLiteral("h"), socket, ViewerParameters{});
        QVERIFY(!r.ok);
        QVERIFY(r.error.contains(QStringLiteral("Socket")));
        QCOMPARE(file_text(path_), before);
    }

    // The directories in this path do not exist, and saving must report that instead of creating
    // them. The socket is valid, so the failure comes from the write and not from the check of the
    // input.
    void failed_write_reports() {
        const QString path = dir_.filePath(QStringLiteral("missing/dir/SPECTRUM_PLOT.INI"));
        const auto r = save_settings(path, QStringLiteral("h"), QStringLiteral("1"), {});
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        QVERIFY(!QFile::exists(path));
    }

  private:
    // One directory for all tests of the object, deleted with its contents when the object is
    // destroyed.
    QTemporaryDir dir_;
    QString path_;
    QStringList log_;
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settings_file.moc"
