// SPDX-License-Identifier: GPL-3.0-or-later
// Handlers of the continuous spectrum log: "Record…" and its indicator.
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>

#include "app/main_window.h"
#include "common/main_window_text.h"
#include "files/spectrum_recorder.h"

void Ui_MainWindow::record_toggled() {
    if (recorder->recording()) {
        stop_recording();
        return;
    }
    // A log grows by appending: choosing an existing log continues it, so
    // the dialog does not offer to replace it.
    const QString path = ask_record_file_name ? ask_record_file_name()
                                              : QFileDialog::getSaveFileName(
                                                    centralwidget, tr_main("Record to"), QString(),
                                                    tr_main("Spectrum logs (*.csv);;All files (*)"),
                                                    nullptr, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty()) return;
    QString error;
    if (!recorder->start(path, &error)) {
        warn(tr_main("Record"), error);
        return;
    }
    menu_record->setText(tr_main("Stop recording"));
    recording_label->setToolTip(QFileInfo(path).absoluteFilePath());
    recording_label->show();
    recording_refresh();
    recording_timer.start(500);
}

void Ui_MainWindow::stop_recording() {
    recording_timer.stop();
    recorder->stop();
    recording_label->hide();
    recording_label->clear();
    menu_record->setText(tr_main("Record\u2026"));
}

void Ui_MainWindow::recording_refresh() {
    if (recorder->failed()) {
        const QString why = recorder->failure();
        stop_recording();  // before the box: its event loop goes on ticking
        warn(tr_main("Record"), why);
        return;
    }
    recording_label->setText(
        tr_main("\u25cf Recording %1: %2")
            .arg(QFileInfo(recorder->path()).fileName(),
                 QLocale::system().formattedDataSize(recorder->file_size(), 1,
                                                     QLocale::DataSizeTraditionalFormat)));
}
