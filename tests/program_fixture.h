// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared helpers for tests that build the whole program as main() does.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "support/user_home.h"

#include "app/main_window.h"
#include "app/program.h"
#include "common/log.h"

// Runs each test in a fresh working directory (the settings file is read from
// there) with an empty home folder of its own, and records the log lines.
class ProgramFixture {
  public:
    ProgramFixture() : old_dir_(QDir::currentPath()) {
        QDir::setCurrent(dir_.path());
        use_home(home());
        set_log_sink([this](const QString& line) { log << line; });
    }
    ~ProgramFixture() {
        program.reset();
        set_log_sink({});
        QDir::setCurrent(old_dir_);
    }
    QString home() const { return dir_.filePath(QStringLiteral("home")); }

    Program& start() {
        program = std::make_unique<Program>();
        program->ui().exit_process = [this](int status) { exit_status = status; };
        return *program;
    }
    Ui_MainWindow& ui() { return program->ui(); }

    template <typename W>
    W* find(const char* name) {
        return program->window().findChild<W*>(QString::fromLatin1(name));
    }

    // Answers the next modal warning box, recording its title and text.
    void expect_warning() {
        QTimer::singleShot(0, [this] { close_warning(); });
    }
    QString warning_title, warning_text;

    QTemporaryDir dir_;
    QStringList log;
    int exit_status = -1;
    std::unique_ptr<Program> program;

  private:
    void close_warning() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, [this] { close_warning(); });
            return;
        }
        warning_title = box->windowTitle();
        warning_text = box->text();
        box->accept();
    }

    QString old_dir_;
};
