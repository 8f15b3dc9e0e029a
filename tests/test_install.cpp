// Installation: `cmake --install` into a temporary prefix puts every file in
// its standard place, and the Debian package declares what it needs.
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#if !defined(LUMARIS_BUILD_DIR) || !defined(LUMARIS_CMAKE) || !defined(LUMARIS_CPACK) || \
    !defined(LUMARIS_VERSION)
#error "the build folder, cmake, cpack and the version must be given"
#endif

namespace {
// Runs a program to its end; returns its standard output, or a null array on failure.
QByteArray run(const QString& program, const QStringList& args, QString* error = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(240000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = program + ' ' + args.join(' ') + ": " +
                     QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
        return {};
    }
    const QByteArray out = p.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

const int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
}  // namespace

class TestInstall : public QObject {
    Q_OBJECT
  private slots:
    void installs_into_a_prefix() {
        QTemporaryDir prefix;
        QString error;
        QVERIFY2(
            !run(LUMARIS_CMAKE, {"--install", LUMARIS_BUILD_DIR, "--prefix", prefix.path()}, &error)
                 .isNull(),
            qPrintable(error));
        const QDir root(prefix.path());

        // Both programs run from there and name their version and licence.
        for (const QString program : {"lumaris", "lumaris_demo_server"}) {
            const QByteArray out = run(root.filePath("bin/" + program), {"--version"}, &error);
            QVERIFY2(!out.isNull(), qPrintable(error));
            const QList<QByteArray> lines = out.split('\n');
            QCOMPARE(lines.first(), program.toLatin1() + " " LUMARIS_VERSION);
            QVERIFY2(lines.contains("License GPL-3.0-or-later "
                                    "<https://www.gnu.org/licenses/gpl-3.0.html>"),
                     out.constData());
        }

        // The menu entry starts the installed viewer with the installed icon.
        QFile desktop(root.filePath("share/applications/lumaris.desktop"));
        QVERIFY(desktop.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = desktop.readAll().split('\n');
        QCOMPARE(lines.first(), QByteArray("[Desktop Entry]"));
        for (const char* line :
             {"Type=Application", "Name=Lumaris", "Exec=lumaris", "Icon=lumaris", "Terminal=false"})
            QVERIFY2(lines.contains(line), line);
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
            QVERIFY2(!icon.isNull(), qPrintable(path));
            QCOMPARE(icon.size(), QSize(size, size));
        }

        for (const QString page : {"lumaris", "lumaris_demo_server"}) {
            const QByteArray text =
                run("gzip", {"-dc", root.filePath("share/man/man1/" + page + ".1.gz")}, &error);
            QVERIFY2(!text.isNull(), qPrintable(error));
            QVERIFY(text.startsWith(".TH " + page.toUpper().toLatin1() + " 1 "));
            QVERIFY(text.contains("Lumaris " LUMARIS_VERSION));
            QVERIFY2(text.contains("GPL\\-3.0\\-or\\-later"), qPrintable(page));
        }
    }

    void debian_package_declares_its_dependencies() {
        QTemporaryDir out;
        QString error;
        QVERIFY2(!run(LUMARIS_CPACK,
                      {"-G", "DEB", "--config", LUMARIS_BUILD_DIR "/CPackConfig.cmake", "-B",
                       out.path()},
                      &error)
                      .isNull(),
                 qPrintable(error));
        const QStringList debs = QDir(out.path()).entryList({"*.deb"});
        QCOMPARE(debs.size(), 1);
        const QString deb = QDir(out.path()).filePath(debs.first());
        const QByteArray fields = run("dpkg-deb", {"-f", deb, "Package", "Depends"}, &error);
        QVERIFY2(!fields.isNull(), qPrintable(error));
        for (const char* needed :
             {"Package: lumaris", "libqt6widgets6", "libqt6network6", "libqt6opengl6",
              "libqcustomplot", "libfftw3-double3", "qt6-image-formats-plugins"})
            QVERIFY2(fields.contains(needed),
                     qPrintable(QString("%1 not in\n%2").arg(needed, QString(fields))));
        const QByteArray files = run("dpkg-deb", {"-c", deb}, &error);
        QVERIFY2(!files.isNull(), qPrintable(error));
        for (const char* file :
             {"./usr/bin/lumaris", "./usr/bin/lumaris_demo_server",
              "./usr/share/applications/lumaris.desktop",
              "./usr/share/icons/hicolor/scalable/apps/lumaris.svg",
              "./usr/share/icons/hicolor/48x48/apps/lumaris.png",
              "./usr/share/man/man1/lumaris.1.gz", "./usr/share/man/man1/lumaris_demo_server.1.gz"})
            QVERIFY2(files.contains(file), file);
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
