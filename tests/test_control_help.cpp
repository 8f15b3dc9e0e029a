// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard and help conventions of the whole program: menu shortcuts, Return
// in a field, and the viewer's own --help and --version.
#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>

#include "app/command_line.h"
#include "program_fixture.h"

#ifndef LUMARIS_VIEWER
#error "LUMARIS_VIEWER must name the viewer executable"
#endif

// Drives the program through its fixture with key presses and clicks, and judges the result by
// recorded hook calls, button signals and the log. The option tests then check the choice of help
// or version text twice: by a direct call, and by running the real executable. A slot whose name
// ends in _data fills a table, and Qt Test runs the slot of the same name once per row. The
// fixture is built anew inside each run, so no window state passes from one row to the next.
class TestControlHelp : public QObject {
    Q_OBJECT
  private slots:
    // Each shortcut is the menu entry's own action: pressing it runs the
    // entry's handler.
    void shortcuts_run_the_menu_entries_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("ran");
        // A cell must have exactly the type of its column, hence the cast of the key to int. The
        // first cell is the object name by which the body finds the action.
        QTest::newRow("Ctrl+O Load file") << "menu_load" << int(Qt::Key_O) << "open";
        QTest::newRow("Ctrl+S Save as ..") << "menu_save" << int(Qt::Key_S) << "save";
        QTest::newRow("Ctrl+Q Exit") << "menu_exit" << int(Qt::Key_Q) << "exit";
    }
    void shortcuts_run_the_menu_entries() {
        QFETCH(QString, action);
        QFETCH(int, key);
        QFETCH(QString, ran);
        ProgramFixture f;
        Program& p = f.start();
        QStringList calls;
        // The hooks only append to the list, so the comparison at the end catches a wrong handler,
        // a second run and no run at all.
        f.ui().ask_open_file_name = [&] {
            calls << "open";
            return QString();  // as if cancelled
        };
        f.ui().ask_save_file_name = [&](QString*) {
            calls << "save";
            return QString();
        };
        // Recording the exit keeps the test process alive. A nonzero status is logged under
        // another word, so the exit row then fails.
        f.ui().exit_process = [&](int status) { calls << (status == 0 ? "exit" : "bad status"); };
        auto* entry = p.window().findChild<QAction*>(action);
        QVERIFY(entry);
        // Finding the action by name is not enough: it must also sit in the menu and carry the
        // shortcut, or the key press below would prove nothing about the menu entry.
        QVERIFY(f.ui().menu->actions().contains(entry));
        QCOMPARE(entry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key(key)));

        p.window().activateWindow();
        // Qt matches window shortcuts against the active window, so a key sent before activation
        // could be lost.
        QVERIFY(QTest::qWaitForWindowActive(&p.window()));
        // From a field too: the shortcuts belong to the window, not to one control.
        f.find<QLineEdit>("t1_edit")->setFocus();
        QTest::keyClick(&p.window(), Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(calls, QStringList{ran});
        if (ran == "exit") QCOMPARE(f.log.last(), QStringLiteral("Program Exit"));
    }

    void return_presses_the_group_button_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        // The texts in the crop rows must be values the crop handler accepts, because the body
        // requires the warning text to stay empty.
        QTest::newRow("f1 crops") << "f1_edit"
                                  << "-4800"
                                  << "crop_button";
        QTest::newRow("f2 crops") << "f2_edit"
                                  << "4800"
                                  << "crop_button";
        QTest::newRow("t1 crops") << "t1_edit"
                                  << "0"
                                  << "crop_button";
        QTest::newRow("t2 crops") << "t2_edit"
                                  << "300"
                                  << "crop_button";
        // The body compares rline_max with 5, so this text and that number must change together.
        QTest::newRow("drawn rows sets") << "row_number_edit"
                                         << "5"
                                         << "row_number_button";
        // The loopback address keeps the attempt on this machine. The body looks for the log entry
        // of the attempt, so nothing has to listen there.
        QTest::newRow("address connects") << "IP_edit"
                                          << "127.0.0.1"
                                          << "connect_button";
        QTest::newRow("port connects") << "socket_edit"
                                       << "1"
                                       << "connect_button";
    }
    void return_presses_the_group_button() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, button);
        ProgramFixture f;
        f.start();
        auto* edit = f.find<QLineEdit>(field.toLatin1());
        auto* push = f.find<QPushButton>(button.toLatin1());
        QSignalSpy clicked(push, &QPushButton::clicked);
        edit->setFocus();
        // Selecting everything makes the typed text replace what the field already holds instead
        // of joining it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QCOMPARE(clicked.count(), 0);  // typing alone presses nothing
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(clicked.count(), 1);
        // The handler ran with the typed text.
        if (button == "row_number_button") QCOMPARE(f.ui().rline_max, 5);
        if (button == "connect_button") QVERIFY(f.log.contains("Connect"));
        if (button == "crop_button") QVERIFY(f.warning_text.isEmpty());
        // The keypad's Enter does the same.
        QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
        // The spy's count is cumulative: one click from Return plus one from Enter makes 2.
        QCOMPARE(clicked.count(), 2);
    }

    // Return presses only a button that is enabled: while the test source runs
    // Connect is disabled, and Return in the address does not connect.
    void return_leaves_a_disabled_button() {
        ProgramFixture f;
        f.start();
        f.find<QAction>("menu_test")->trigger();
        QTest::mouseClick(f.find<QPushButton>("test_button"), Qt::LeftButton);
        // Confirms the precondition. If the button were still enabled here, the checks below would
        // be about something else.
        QVERIFY(!f.find<QPushButton>("connect_button")->isEnabled());
        QTest::keyClick(f.find<QLineEdit>("IP_edit"), Qt::Key_Return);
        QVERIFY(!f.log.contains("Connect"));
        QVERIFY(!f.ui().server_connect);
    }

    void info_options_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("text");  // empty: the program starts
        // The expected texts come from the same functions the program uses, so the rows check
        // which text is chosen, not its wording.
        const QString help = CommandLine::help_text();
        QTest::newRow("--help") << QStringList{"--help"} << help;
        QTest::newRow("-h") << QStringList{"-h"} << help;
        QTest::newRow("--version") << QStringList{"--version"} << CommandLine::version_text();
        QTest::newRow("-v") << QStringList{"-v"} << CommandLine::version_text();
        QTest::newRow("nothing") << QStringList{} << QString();
        // Qt's own options are single-dash words; "-reverse" holds a 'v' that
        // must not be read as -v.
        QTest::newRow("Qt options")
            << QStringList{"-platform", "offscreen", "-reverse"} << QString();
        // The style's value stands between the two options, and the search must go on past it to
        // reach --version.
        QTest::newRow("Qt option, then --version")
            << QStringList{"-style", "fusion", "--version"} << CommandLine::version_text();
        QTest::newRow("unknown option") << QStringList{"--no-such-thing"} << QString();
        // By convention a bare -- ends the options, so the --help behind it is a plain argument.
        QTest::newRow("after --") << QStringList{"--", "--help"} << QString();
    }
    void info_options() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, text);
        // The first element takes the place of the program name, as in argv. An absent result is
        // compared as an empty string, which is what the rows for a normal start expect.
        const auto got = CommandLine::info_text(QStringList{"lumaris"} + arguments);
        QCOMPARE(got.value_or(QString()), text);
    }

    // The real executable: --version and --help need no display; a Qt option
    // still reaches Qt, and the program starts.
    void executable_options() {
        QTemporaryDir dir;
        QProcess viewer;
        viewer.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With these variables gone, an option that needed a display would fail here even on a
        // desktop machine.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        use_home(dir.filePath("home"), &env);
        // QProcess takes a copy of the environment, so all changes to it must be made before this
        // call.
        viewer.setProcessEnvironment(env);
        for (const QString option : {"--version", "--help"}) {
            viewer.start(LUMARIS_VIEWER, {option});
            // One QProcess object serves every start, and it cannot start again until the previous
            // run has ended.
            QVERIFY(viewer.waitForFinished(10000));
            QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
            QCOMPARE(viewer.exitCode(), 0);
            const QString out = QString::fromLocal8Bit(viewer.readAllStandardOutput());
            // The whole output is compared, so one extra line on standard output fails the test.
            QCOMPARE(out, option == QLatin1String("--version") ? CommandLine::version_text()
                                                               : CommandLine::help_text());
        }
        // The platform must be named here because the environment offers no display. This run does
        // not end by itself, so its output is polled instead of waiting for the finish.
        viewer.start(LUMARIS_VIEWER, {"-platform", "offscreen"});
        QVERIFY(viewer.waitForStarted(5000));
        QByteArray out;
        QDeadlineTimer deadline(10000);
        // Stops on the message, after ten seconds, or when the process dies. Output is gathered
        // across reads because the message may arrive in pieces.
        while (!out.contains("Main section does not exist in config.") && !deadline.hasExpired() &&
               viewer.state() == QProcess::Running) {
            viewer.waitForReadyRead(100);
            out += viewer.readAllStandardOutput();
        }
        QVERIFY2(out.contains("Main section does not exist in config."), out.constData());
        QCOMPARE(viewer.state(), QProcess::Running);
        viewer.kill();
        // Waits until the killed process is gone, so that it no longer uses the temporary
        // directory when that is removed.
        viewer.waitForFinished(5000);
    }
};

// This macro creates a full QApplication, which the widgets need.
QTEST_MAIN(TestControlHelp)
#include "test_control_help.moc"
