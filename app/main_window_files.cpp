// SPDX-License-Identifier: GPL-3.0-or-later
// Handlers of the settings file, the options dialog and the save and load commands.
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLineEdit>
#include <QProgressDialog>
#include <QRadioButton>
#include <new>

#include "app/main_window.h"
#include "app/options_window.h"
#include "app/parameter_check.h"
#include "app/settings_file.h"
#include "common/safe_save.h"
#include "files/csv_waterfall.h"
#include "files/image_metadata.h"
#include "files/tiff_description.h"
#include "views/surface/surface_view.h"
#include "views/trace/spectrum_trace.h"
#include "views/waterfall/waterfall_plot.h"

void Ui_MainWindow::save_config() {
    const auto result = save_settings(settings_path, IP_edit->text(), socket_edit->text(), *this);
    if (!result.ok) warn(QStringLiteral("Save Configuration"), result.error);
}

void Ui_MainWindow::show_options() {
    options_window->show();
    options_window->raise();
    options_window->activateWindow();
}

void Ui_MainWindow::parameters_set() {
    QString refused;
    const auto values = check_dialog_values(
        options->length_edit->text(), options->depth_edit->text(),
        options->freq_offset_edit->text(), options->sampling_edit->text(),
        options->amplitude_min_edit->text(), options->amplitude_max_edit->text(), &refused);
    if (!values) {
        warn(invalid_values_title(), refused);
        return;
    }
    ViewerParameters p = *this;
    apply_dialog_values(*values, p);
    apply_parameters(p, nullptr);
}

void Ui_MainWindow::apply_parameters(const ViewerParameters& values, WaterfallBuffer* loaded) {
    // The new history before anything else: when its memory cannot be had,
    // nothing has changed yet. Storage of the same size is reused, so OK with
    // unchanged values never holds two histories.
    if (!loaded) {
        try {
            waterfall.reset(values.waterfall_depth, values.waterfall_fbins);
        } catch (const std::bad_alloc&) {
            warn(memory_title(), QStringLiteral("A history of %1 rows of %2 bins does not fit in "
                                                "the memory left; nothing was changed.")
                                     .arg(values.waterfall_depth)
                                     .arg(values.waterfall_fbins));
            return;
        }
    }
    threeDWidget->clear_scene();
    PlotView->clear_items();
    const bool reshaped =
        values.waterfall_fbins != waterfall_fbins || values.waterfall_depth != waterfall_depth;

    // Both sources carry the connection texts as they are now.
    static_cast<ViewerParameters&>(*this) = values;
    if (loaded) {
        options->write_parameters(*this);
    } else {
        // Only the integer fields are rewritten; the real ones keep what was typed.
        options->sampling_edit->setText(QString::number(sampling_period));
        options->depth_edit->setText(QString::number(waterfall_depth));
        options->length_edit->setText(QString::number(waterfall_fbins));
    }
    update_freq_scale();
    configure_plot_2d();
    if (loaded) waterfall = std::move(*loaded);  // the old history goes here
    // An open connection reads frames of the new length from the next tick on.
    spec_client.set_bins(waterfall_fbins);
    build_scene_3d();
    if (loaded && page == Page::Waterfall) feed_view([this] { PlotView->update_image(waterfall); });
    trace->history_replaced(loaded || reshaped);
}

namespace {
// Encodes the image in memory first, then saves it like any file, so a save
// that fails half-way leaves the previous file as it was. The texts go into
// the file's metadata; the pixels are the image's as they are.
bool save_image(const QImage& image, const ImageTexts& texts, const QString& path, QString* error) {
    if (image.isNull()) {
        *error = QStringLiteral("there is no picture to save");
        return false;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG keeps every text as a chunk of its own. Qt's JPEG writer keeps
    // each as a comment, but reads a name with a space back as part of the
    // description, so JPEG gets the description alone; its TIFF writer keeps
    // none, so the description is added to the encoded file.
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    const bool tiff = format == "tif" || format == "tiff";
    QImage tagged = image;
    for (const auto& [key, value] : texts)
        if (format == "png" || key == QLatin1String("Description")) tagged.setText(key, value);
    QImageWriter writer(&buffer, format);
    if (!writer.write(tiff ? image : tagged)) {
        *error = writer.errorString();
        return false;
    }
    buffer.close();
    if (tiff) {
        for (const auto& [key, value] : texts)
            if (key == QLatin1String("Description"))
                bytes = tiff_with_description(bytes, value.toUtf8()).value_or(bytes);
    }
    SafeSave file(path);
    if (!file.open() || !file.write(bytes) || !file.commit()) {
        *error = file.error();
        return false;
    }
    return true;
}

// Appends the filter's extension unless the name already ends with it.
QString with_extension(const QString& name, const QString& extension) {
    return name.endsWith(extension, Qt::CaseInsensitive) ? name : name + extension;
}
}  // namespace

void Ui_MainWindow::save_as() {
    QString filter;
    QString name;
    if (ask_save_file_name) {
        name = ask_save_file_name(&filter);
    } else {
        name = QFileDialog::getSaveFileName(centralwidget, QStringLiteral("Save File"), QString(),
                                            QStringLiteral(".csv;; .png;; .jpg;; .tiff"), &filter);
    }
    if (name.isEmpty()) return;
    filter = filter.trimmed();
    if (filter.isEmpty()) filter = QStringLiteral(".csv");
    const QString path = with_extension(name, filter);

    QString error;
    if (filter == QLatin1String(".csv")) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool ok = write_csv(path, *this, waterfall, &error);
        QApplication::restoreOverrideCursor();
        if (!ok)
            warn(QStringLiteral("Save File"),
                 QStringLiteral("Could not save the history to %1: %2").arg(path, error));
        return;
    }
    const QImage image = shown_page().page_image();
    if (!save_image(image, image_texts(*this, waterfall, centre_frequency_hz), path, &error))
        warn(QStringLiteral("Save File"),
             QStringLiteral("Could not write the image to %1: %2").arg(path, error));
}

void Ui_MainWindow::load_file() {
    const QString path = ask_open_file_name ? ask_open_file_name()
                                            : QFileDialog::getOpenFileName(
                                                  centralwidget, QStringLiteral("Open File"),
                                                  QString(), QStringLiteral("*.csv"));
    if (path.isEmpty()) return;

    // A big file takes a few seconds: show progress and keep the window painting.
    QProgressDialog progress(QStringLiteral("Loading %1").arg(path), QStringLiteral("Cancel"), 0,
                             1000, centralwidget);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    auto loaded = read_csv(path, *this, &error, [&progress](double fraction) {
        progress.setValue(int(fraction * 1000));
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
    QApplication::restoreOverrideCursor();
    progress.reset();
    if (!loaded) {
        if (!error.isEmpty()) warn(QStringLiteral("Load file"), error);
        return;
    }
    apply_parameters(loaded->params, &loaded->history);
}
