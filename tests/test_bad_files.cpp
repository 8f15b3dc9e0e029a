// SPDX-License-Identifier: GPL-3.0-or-later
// Files that are not what they should be, through the real program: CSV files
// to load, settings files at start-up, and places a save cannot write to. Each
// gives a clear warning (or its log line), changes nothing else, and a failed
// save leaves the previous file as it was.
//
// Tests may run as root, where permission bits stop nothing: those rows use a
// place even root cannot write to, or are skipped with the reason.
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRandomGenerator>
#include <csignal>

#include <cstdio>
#include <cstring>

#include "app/options_window.h"
#include "program_fixture.h"
#include "support/memory_use.h"
#include "support/test_files.h"

namespace {
bool is_root() {
    return ::geteuid() == 0;
}

QByteArray random_bytes(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes) b = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

QByteArray csv_header(int n, int d) {
    QByteArray h = "Spectrum length," + QByteArray::number(n) + ",Spectrum depth," +
                   QByteArray::number(d) +
                   ",Sampling period,1000,Amplitude minimum,0,Amplitude maximum,25,"
                   "Frequency offset,9600";
    // Sizes no file could hold get no filler cells.
    for (int i = 12; i < n && n <= 65536; ++i) h += ",None";
    return h + "\n";
}

// Writes beyond this many bytes fail (EFBIG) while it lives: a disk that
// fills up in the middle of a save, for root too.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

  private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

// /dev/full under a name of our own. As root it is a copy of the device: a
// save that replaced the device instead of writing to it would then replace
// only the copy.
bool full_device(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (is_root()) return ::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    return ::symlink("/dev/full", native.constData()) == 0;
}

bool is_char_device(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}
}  // namespace

class TestBadFiles : public QObject {
    Q_OBJECT
  private:
    // Loads path through the menu and expects a warning and nothing changed.
    void load_is_refused(ProgramFixture& f, const QString& path) {
        Ui_MainWindow& ui = f.ui();
        const auto generation = ui.waterfall.generation();
        const QString length_text = f.program->options().length_edit->text();
        ui.ask_open_file_name = [path] { return path; };
        f.warning_text.clear();
        f.expect_warning();
        ui.menu_load->trigger();
        QTRY_VERIFY(!f.warning_text.isEmpty());
        qInfo("%s: %s", qPrintable(f.warning_title), qPrintable(f.warning_text));
        QCOMPARE(f.warning_title, QStringLiteral("Load file"));
        QCOMPARE(ui.waterfall.generation(), generation);
        QCOMPARE(ui.waterfall_fbins, 1024);
        QCOMPARE(ui.waterfall_depth, 600);
        QCOMPARE(ui.sampling_period, 1000);
        QCOMPARE(f.program->options().length_edit->text(), length_text);
    }

    void save_config_is_refused(ProgramFixture& f) {
        f.warning_text.clear();
        f.expect_warning();
        QTest::mouseClick(f.find<QPushButton>("saveconf_button"), Qt::LeftButton);
        QTRY_VERIFY(!f.warning_text.isEmpty());
        qInfo("%s: %s", qPrintable(f.warning_title), qPrintable(f.warning_text));
    }

  private slots:
    void bad_csv_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind :
             {"header declaring 10^9 cells", "header declaring 10^12 cells", "binary garbage",
              "empty", "a directory", "unreadable", "a socket (cannot be opened)", "a named pipe"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void bad_csv() {
        QFETCH(QString, kind);
        ProgramFixture f;
        f.start();
        const QString path = f.dir_.filePath(QStringLiteral("bad.csv"));
        int listener = -1;
        if (kind == QLatin1String("header declaring 10^9 cells")) {
            // 65536 x 16384 cells: 8 GiB of history, each count within its own bound.
            put_file(path, csv_header(65536, 16384) + "1,2,3\n");
        } else if (kind == QLatin1String("header declaring 10^12 cells")) {
            put_file(path, csv_header(1000000000, 1000) + "1,2,3\n");
        } else if (kind == QLatin1String("binary garbage")) {
            put_file(path, random_bytes(1 << 16));
        } else if (kind == QLatin1String("empty")) {
            put_file(path, {});
        } else if (kind == QLatin1String("a directory")) {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == QLatin1String("unreadable")) {
            if (is_root()) QSKIP("running as root: permission bits do not stop reading");
            put_file(path, csv_header(16, 2) + "1\n2\n");
            QVERIFY(QFile::setPermissions(path, {}));
        } else if (kind == QLatin1String("a socket (cannot be opened)")) {
            listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(path);
            QVERIFY(size_t(name.size()) < sizeof a.sun_path);
            std::memcpy(a.sun_path, name.constData(), size_t(name.size()));
            QCOMPARE(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        } else if (kind == QLatin1String("a named pipe")) {
            // Nobody writes to it: opening it to read would wait for ever.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        reset_peak();
        const double peak_before = peak_resident_mb();
        load_is_refused(f, path);
        // Refused before the history was made, not after.
        QVERIFY2(peak_resident_mb() - peak_before < 100,
                 qPrintable(QString::number(peak_resident_mb() - peak_before)));
        if (listener >= 0) ::close(listener);
    }

    // A 2 GB file that is one line (made sparse, so it costs no disk space):
    // refused with a warning, without reading it all into memory.
    void two_gigabyte_line() {
        ProgramFixture f;
        f.start();
        const QString path = f.dir_.filePath(QStringLiteral("long.csv"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(csv_header(16, 4).chopped(1));  // no line end
            QVERIFY(file.resize(qint64(2) << 30));
        }
        reset_peak();
        const double peak_before = peak_resident_mb();
        load_is_refused(f, path);
        const double grown = peak_resident_mb() - peak_before;
        qInfo("peak resident memory grew by %.0f MB", grown);
        QVERIFY2(grown < 256, qPrintable(QString::number(grown)));
        QVERIFY(QFile::remove(path));
    }

    // The file shrinks while it is being loaded: a warning, not a crash, and
    // nothing half-loaded.
    void file_truncated_while_loading() {
        ProgramFixture f;
        f.start();
        const QString path = f.dir_.filePath(QStringLiteral("shrinking.csv"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(csv_header(4096, 2000));
            QByteArray row = "1.25";
            for (int i = 1; i < 4096; ++i) row += ",1.25";
            row += '\n';
            for (int r = 0; r < 2000; ++r) file.write(row);
        }
        // The first progress report lets events run: cut the file then.
        QTimer::singleShot(0, [path] { QFile::resize(path, 100000); });
        load_is_refused(f, path);
    }

    void bad_settings_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("log");
        const QStringList rest_missing{"Config key \"Frequency offset\" is missing; keeping 9600",
                                       "Config key \"Sampling period\" is missing; keeping 1000",
                                       "Config key \"Amplitude minimum\" is missing; keeping 0",
                                       "Config key \"Amplitude maximum\" is missing; keeping 25"};
        // A megabyte of junk on one line, and a megabyte-long number.
        QTest::newRow("1 MB line")
            << "[main_section]\nspectrum length = 2048\n" + QByteArray(1 << 20, 'x') +
                   "\nspectrum depth = " + QByteArray(1 << 20, '7') + "\n"
            << QStringList{"Sections: ['main_section']",
                           "Config key \"SERVER_IP_ADDR\" is missing; keeping localhost",
                           "Config key \"SOCKET\" is missing; keeping 8888",
                           "Config key \"Spectrum depth\" = \"" + QString(80, u'7') +
                               "...\" (1048576 characters) is not an integer; keeping 600"} +
                   rest_missing;
        QTest::newRow("binary garbage")
            << random_bytes(1 << 16).replace('[', 'x')
            << QStringList{"Sections: []", "Main section does not exist in config."};
        // References that refer to themselves, directly or round a loop, stay as written.
        QTest::newRow("self-referencing %(socket)s")
            << QByteArray(
                   "[main_section]\nsocket = %(socket)s\nspectrum length = %(a)s\n"
                   "a = %(b)s\nb = %(a)s%(a)s\nspectrum depth = %(spectrum depth)s\n")
            << QStringList{"Sections: ['main_section']",
                           "Config key \"SERVER_IP_ADDR\" is missing; keeping localhost",
                           "%(socket)s",
                           "Config key \"Spectrum depth\" = \"%(spectrum depth)s\" is not an "
                           "integer; keeping 600",
                           "Config key \"Spectrum length\" = \"%(a)s%(a)s\" is not an integer; "
                           "keeping 1024"} +
                   rest_missing;
    }
    void bad_settings() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, log);
        ProgramFixture f;
        put_file(QStringLiteral("SPECTRUM_PLOT.INI"), text);
        f.start();
        QCOMPARE(f.log, log);
        QCOMPARE(f.ui().waterfall_depth, 600);
        QVERIFY(f.ui().waterfall_fbins == 1024 || f.ui().waterfall_fbins == 2048);
        QVERIFY(f.program->window().isVisible());
    }

    // Something else where the settings file should be: read as no file (a
    // pipe nobody writes to must not stop the start-up), and not replaced by
    // Save Configuration.
    void settings_file_is_not_a_file_data() {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("a folder") << false;
        QTest::newRow("a named pipe") << true;
    }
    void settings_file_is_not_a_file() {
        QFETCH(bool, pipe);
        ProgramFixture f;
        const QString path = QStringLiteral("SPECTRUM_PLOT.INI");
        if (pipe)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkdir(path));
        f.start();
        QCOMPARE(f.log.mid(0, 2),
                 (QStringList{"Sections: []", "Main section does not exist in config."}));
        save_config_is_refused(f);
        QCOMPARE(f.warning_title, QStringLiteral("Save Configuration"));
        const QFileInfo info(path);
        QVERIFY(pipe ? !info.isFile() && info.exists() : info.isDir());
    }

    // Places a save cannot write to: a warning for the CSV file and for an
    // image, no file appears, and a file that was there keeps its contents.
    void unwritable_places_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"read-only folder", "full disk (/dev/full)", "folder vanished",
                                 "disk fills up during the save"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void unwritable_places() {
        QFETCH(QString, kind);
        ProgramFixture f;
        f.start();
        // A picture larger than the file size limit below.
        f.program->window().resize(1200, 900);
        QTest::qWait(50);
        QString folder = f.dir_.filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkdir(folder));
        const QByteArray previous = "previous contents\n";
        std::unique_ptr<FileSizeLimit> limit;
        const QString name = kind == QLatin1String("full disk (/dev/full)") ? "full" : "out";
        const auto target = [&](const char* extension) {
            return QDir(folder).filePath(name + QLatin1String(extension));
        };
        if (kind == QLatin1String("read-only folder")) {
            if (is_root())
                folder = QStringLiteral("/proc/self");  // not even root may create files here
            else
                QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        } else if (kind == QLatin1String("full disk (/dev/full)")) {
            if (!full_device(target(".csv")) || !full_device(target(".tiff")))
                QSKIP("cannot make a name for /dev/full here");
        } else if (kind == QLatin1String("folder vanished")) {
            QVERIFY(QDir(folder).removeRecursively());
        } else {
            put_file(target(".csv"), previous);
            put_file(target(".tiff"), previous);
            limit = std::make_unique<FileSizeLimit>(64 * 1024);
        }
        const QStringList before = QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);

        for (const char* extension : {".csv", ".tiff"}) {
            f.ui().ask_save_file_name = [&](QString* filter) {
                *filter = QLatin1String(extension);
                return target("");
            };
            f.warning_text.clear();
            f.expect_warning();
            f.ui().menu_save->trigger();
            QTRY_VERIFY(!f.warning_text.isEmpty());
            qInfo("%s: %s", qPrintable(f.warning_title), qPrintable(f.warning_text));
            QCOMPARE(f.warning_title, QStringLiteral("Save File"));
            if (kind == QLatin1String("full disk (/dev/full)"))
                QVERIFY(is_char_device(target(extension)));
            if (kind == QLatin1String("disk fills up during the save"))
                QCOMPARE(file_bytes(target(extension)), previous);
        }
        limit.reset();
        QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
    }

    // A settings file that cannot be replaced keeps its old contents.
    void failed_settings_save_keeps_the_old_file() {
        ProgramFixture f;
        const QByteArray previous = "[main_section]\nsocket = 9000\n" + QByteArray(200, '#') + "\n";
        put_file(QStringLiteral("SPECTRUM_PLOT.INI"), previous);
        f.start();
        {
            FileSizeLimit limit(16);
            save_config_is_refused(f);
        }
        QCOMPARE(file_bytes(QStringLiteral("SPECTRUM_PLOT.INI")), previous);
        QCOMPARE(QDir::current().entryList(QDir::Files), QStringList{"SPECTRUM_PLOT.INI"});
    }
};

QTEST_MAIN(TestBadFiles)
#include "test_bad_files.moc"
