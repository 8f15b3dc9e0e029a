// SPDX-License-Identifier: GPL-3.0-or-later
// Installation: `cmake --install` into a temporary prefix puts every file in
// its standard place, and the Debian package declares what it needs, carries
// its licence and changelog and passes Debian's own checks.
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#if !defined(LUMARIS_BUILD_DIR) || !defined(LUMARIS_CMAKE) || !defined(LUMARIS_CPACK) || \
    !defined(LUMARIS_VERSION)
#error "the build folder, cmake, cpack and the version must be given"
#endif

namespace {
// What run_merged() found out about a program. Unlike run(), which gives the output up on failure,
// it keeps the text whatever happened, so a checker's complaints can be shown.
struct Run {
    int status = -1;  // -1: did not start or did not end normally
    QByteArray out;   // standard output and error together
};

Run run_merged(const QString& program, const QStringList& args) {
    QProcess p;
    // This must be set before start(). The messages of both streams then come through one channel,
    // and readAll() below returns them together.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Run r;
    // The limit is four minutes. waitForFinished() also returns false when the program could not
    // be started, so status stays -1 in that case too. An exit code means something only after a
    // normal exit, hence the second condition.
    if (p.waitForFinished(240000) && p.exitStatus() == QProcess::NormalExit)
        r.status = p.exitCode();
    r.out = p.readAll();
    return r;
}

// Runs a program to its end; returns its standard output, or a null array on failure.
QByteArray run(const QString& program, const QStringList& args, QString* error = nullptr) {
    QProcess p;
    p.start(program, args);
    // Here a non-zero exit code counts as failure as well, so callers need to test only for a null
    // array.
    if (!p.waitForFinished(240000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = program + ' ' + args.join(' ') + ": " +
                     QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
        return {};
    }
    const QByteArray out = p.readAllStandardOutput();
    // A program may succeed without printing, as dpkg-deb -x does. Its null output becomes an
    // empty array that is not null, or callers testing isNull() would take silence for failure.
    return out.isNull() ? QByteArray("") : out;
}

// Widths of the square PNG icons. Each needs a file of exactly that size in its own folder: 48
// stands for hicolor/48x48/apps/lumaris.png. A size added here makes the test demand its icon.
const int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
const char kMetainfo[] = "share/metainfo/org.lumaris.Lumaris.metainfo.xml";
// Compared with a whole line of the --version output, so more text on the same line makes the test
// fail.
const char kLicenceLine[] = "License GPL-3.0-or-later <https://www.gnu.org/licenses/gpl-3.0.html>";
}  // namespace

// initTestCase() fills both folders and deb_, and the tests then only look at the result. Qt Test
// runs none of them if it fails, so they may take the installed tree and the unpacked package for
// granted. The folders are removed with the object.
class TestInstall : public QObject {
    Q_OBJECT
    QTemporaryDir prefix_;   // what `cmake --install` put there
    QTemporaryDir package_;  // the .deb, and its files unpacked in root/
    QString deb_;

  private slots:
    void initTestCase() {
        // The path of a folder that could not be created is empty, so this is checked before any
        // path goes to cmake or cpack.
        QVERIFY(prefix_.isValid() && package_.isValid());
        QString error;
        // This installs what has already been built and compiles nothing, so the build must be
        // complete. --prefix replaces the prefix chosen when the build was configured.
        QVERIFY2(!run(LUMARIS_CMAKE, {"--install", LUMARIS_BUILD_DIR, "--prefix", prefix_.path()},
                      &error)
                      .isNull(),
                 qPrintable(error));
        QVERIFY2(!run(LUMARIS_CPACK,
                      {"-G", "DEB", "--config", LUMARIS_BUILD_DIR "/CPackConfig.cmake", "-B",
                       package_.path()},
                      &error)
                      .isNull(),
                 qPrintable(error));
        // The package's file name is looked up rather than assumed. Exactly one may be there,
        // otherwise first() would pick one of several by chance.
        const QStringList debs = QDir(package_.path()).entryList({"*.deb"});
        QCOMPARE(debs.size(), 1);
        deb_ = QDir(package_.path()).filePath(debs.first());
        // Only the files are unpacked: no maintainer script runs and nothing is registered with
        // the system.
        QVERIFY2(!run("dpkg-deb", {"-x", deb_, package_.filePath("root")}, &error).isNull(),
                 qPrintable(error));
    }

    // Both programs run from the prefix and name their version and licence.
    void version_and_licence_data() {
        // The value is both the file name below bin/ and the word the program must print before
        // its version.
        QTest::addColumn<QString>("program");
        QTest::newRow("viewer") << "lumaris";
        QTest::newRow("demo server") << "lumaris_demo_server";
    }
    void version_and_licence() {
        QFETCH(QString, program);
        QString error;
        const QByteArray out =
            run(QDir(prefix_.path()).filePath("bin/" + program), {"--version"}, &error);
        QVERIFY2(!out.isNull(), qPrintable(error));
        const QList<QByteArray> lines = out.split('\n');
        QCOMPARE(lines.first(), program.toLatin1() + " " LUMARIS_VERSION);
        QVERIFY2(lines.contains(kLicenceLine), out.constData());
    }

    void installs_into_a_prefix() {
        const QDir root(prefix_.path());
        QString error;

        // The menu entry starts the installed viewer with the installed icon.
        QFile desktop(root.filePath("share/applications/lumaris.desktop"));
        QVERIFY(desktop.open(QIODevice::ReadOnly));
        // Whole lines are compared below, so "Name=Lumaris" is not satisfied by a longer name that
        // begins the same way.
        const QList<QByteArray> lines = desktop.readAll().split('\n');
        QCOMPARE(lines.first(), QByteArray("[Desktop Entry]"));
        for (const char* line :
             {"Type=Application", "Name=Lumaris", "Exec=lumaris", "Icon=lumaris", "Terminal=false"})
            QVERIFY2(lines.contains(line), line);
        // Which categories are listed is left open; only the line itself and its closing semicolon
        // are required.
        QVERIFY(std::any_of(lines.begin(), lines.end(), [](const QByteArray& l) {
            return l.startsWith("Categories=") && l.endsWith(';');
        }));

        QFile svg(root.filePath("share/icons/hicolor/scalable/apps/lumaris.svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QVERIFY(svg.readAll().contains("<svg"));
        for (int size : kIconSizes) {
            const QString path =
                root.filePath(QString("share/icons/hicolor/%1x%1/apps/lumaris.png").arg(size));
            const QImage icon(path);
            // A missing file and a damaged one both give a null image. The size check after it
            // catches an icon that sits in the folder of another size.
            QVERIFY2(!icon.isNull(), qPrintable(path));
            QCOMPARE(icon.size(), QSize(size, size));
        }

        for (const QString page : {"lumaris", "lumaris_demo_server"}) {
            // gzip fails on a page that is not compressed, so this also checks the format of the
            // installed file.
            const QByteArray text =
                run("gzip", {"-dc", root.filePath("share/man/man1/" + page + ".1.gz")}, &error);
            QVERIFY2(!text.isNull(), qPrintable(error));
            QVERIFY(text.startsWith(".TH " + page.toUpper().toLatin1() + " 1 "));
            QVERIFY(text.contains("Lumaris " LUMARIS_VERSION));
            // The page's source writes its hyphens as \-, and each backslash is doubled here for
            // C++.
            QVERIFY2(text.contains("GPL\\-3.0\\-or\\-later"), qPrintable(page));
        }
    }

    // The AppStream entry describes this release and launches the installed
    // menu entry.
    void appstream_metadata() {
        QFile file(QDir(prefix_.path()).filePath(kMetainfo));
        QVERIFY2(file.open(QIODevice::ReadOnly), kMetainfo);
        QXmlStreamReader xml(&file);
        QString id, launchable;
        QStringList releases;
        // atEnd() is true at the end of the document and also after a parse error, so hasError()
        // has to be asked after the loop.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            // readElementText() moves on to the closing tag, which has the same name, so the
            // comparisons below do not match by mistake. If an element occurs twice, the last one
            // counts.
            if (xml.name() == QLatin1String("id")) id = xml.readElementText();
            if (xml.name() == QLatin1String("launchable")) launchable = xml.readElementText();
            if (xml.name() == QLatin1String("release"))
                releases << xml.attributes().value("version").toString();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(id, QString("org.lumaris.Lumaris"));
        QVERIFY(QFile::exists(QDir(prefix_.path()).filePath("share/applications/" + launchable)));
        // The newest release comes first; a new version needs its entry.
        QVERIFY(!releases.isEmpty());
        QCOMPARE(releases.first(), QString(LUMARIS_VERSION));
    }

    // The validator checks the metadata against the installed tree (the menu
    // entry it names, the icon), offline: the test must not need the network.
    void appstream_validator_accepts_the_tree() {
        const QString tool = QStandardPaths::findExecutable("appstreamcli");
        // The tool is optional: without it the test is reported as skipped, not failed.
        if (tool.isEmpty()) QSKIP("appstreamcli is not installed (Debian package appstream)");
        const Run r = run_merged(tool, {"validate-tree", "--no-net", "--explain", prefix_.path()});
        QVERIFY2(r.status == 0, r.out.constData());
    }

    void debian_package_declares_its_dependencies() {
        QString error;
        // Asked for several fields, dpkg-deb prints each as "Name: value", and the checks rely on
        // that form. Asked for one, as in the changelog test, it prints the bare value.
        const QByteArray fields =
            run("dpkg-deb", {"-f", deb_, "Package", "Version", "Depends", "Maintainer"}, &error);
        QVERIFY2(!fields.isNull(), qPrintable(error));
        // These are searched for as parts of the text. The version stops at the hyphen, so any
        // Debian revision fits, and libqt6widgets6 also matches libqt6widgets6t64.
        for (const char* needed :
             {"Package: lumaris", "Version: " LUMARIS_VERSION "-", "libqt6widgets6",
              "libqt6network6", "libqt6opengl6", "libqcustomplot", "libfftw3-double3",
              "qt6-image-formats-plugins"})
            QVERIFY2(fields.contains(needed),
                     qPrintable(QString("%1 not in\n%2").arg(needed, QString(fields))));
        // Maintainer is among the fields asked for because of this check alone.
        QVERIFY2(!fields.contains("localhost"), fields.constData());
        const QByteArray files = run("dpkg-deb", {"-c", deb_}, &error);
        QVERIFY2(!files.isNull(), qPrintable(error));
        for (const char* file :
             {"./usr/bin/lumaris", "./usr/bin/lumaris_demo_server",
              "./usr/share/applications/lumaris.desktop",
              "./usr/share/icons/hicolor/scalable/apps/lumaris.svg",
              "./usr/share/icons/hicolor/48x48/apps/lumaris.png",
              "./usr/share/man/man1/lumaris.1.gz", "./usr/share/man/man1/lumaris_demo_server.1.gz",
              "./usr/share/doc/lumaris/copyright", "./usr/share/doc/lumaris/changelog.Debian.gz",
              "./usr/share/metainfo/org.lumaris.Lumaris.metainfo.xml"})
            QVERIFY2(files.contains(file), file);
    }

    // The copyright file is Debian's machine-readable form and licenses our
    // files under GPL 3 or later; the changelog's newest entry is this package.
    void debian_package_licence_and_changelog() {
        const QDir root(package_.filePath("root"));
        QFile copyright(root.filePath("usr/share/doc/lumaris/copyright"));
        QVERIFY(copyright.open(QIODevice::ReadOnly));
        const QByteArray text = copyright.readAll();
        QVERIFY(text.startsWith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
        QVERIFY(text.contains("Files: *\nCopyright: 2026 Lumaris developers\nLicense: GPL-3+\n"));
        QVERIFY(text.contains("/usr/share/common-licenses/GPL-3"));

        QString error;
        // trimmed() takes off the line end, which would otherwise break the comparison with the
        // changelog. A failed run gives an empty array here too.
        const QByteArray version = run("dpkg-deb", {"-f", deb_, "Version"}, &error).trimmed();
        QVERIFY2(!version.isEmpty(), qPrintable(error));
        const QByteArray changelog = run(
            "gzip", {"-dc", root.filePath("usr/share/doc/lumaris/changelog.Debian.gz")}, &error);
        QVERIFY2(!changelog.isNull(), qPrintable(error));
        // The closing bracket makes the match exact: 1.0-1 does not pass for 1.0-10.
        QVERIFY2(
            changelog.startsWith("lumaris (" + version + ") "),
            qPrintable("the changelog does not start with version " + version + ":\n" + changelog));
    }

    // Debian's package checker finds no error; what it still says is shown.
    void debian_package_passes_lintian() {
        const QString tool = QStandardPaths::findExecutable("lintian");
        if (tool.isEmpty()) QSKIP("lintian is not installed (Debian package lintian)");
        // Colour codes in front of a line would hide the "E:" that is searched for below.
        const Run r = run_merged(tool, {"--color", "never", deb_});
        const QList<QByteArray> lines = r.out.split('\n');
        // Lines that begin with other letters, such as W: for warnings, do not count as errors
        // here.
        const bool any_error = std::any_of(lines.begin(), lines.end(),
                                           [](const QByteArray& l) { return l.startsWith("E:"); });
        qInfo("lintian:\n%s", r.out.constData());
        QVERIFY2(r.status == 0 && !any_error, r.out.constData());
    }
};

// A core application is enough: QImage and QProcess need no display.
QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
