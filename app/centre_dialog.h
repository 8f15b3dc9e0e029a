// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

// "Centre frequency…": the frequency the band is centred on, typed with a
// unit ("100 MHz", "2.4 GHz", "433.92M", "100e6"); an empty field means none.
// OK with a text that is not such a frequency keeps the dialog open and says
// why under the field; nothing changes until a frequency is taken.
class CentreDialog : public QDialog {
    Q_OBJECT
  public:
    explicit CentreDialog(QWidget* parent = nullptr);

    // Shows the dialog (window-modal, returning at once) with the centre in
    // force in the field, empty for none.
    void open_with(double centre_hz);

    QLineEdit* centre_edit = nullptr;
    QLabel* hint_label = nullptr;
    QLabel* message_label = nullptr;  // why a text was refused; hidden until then
    QDialogButtonBox* buttons = nullptr;

  signals:
    // The centre taken, in Hz; 0 for none.
    void centre_chosen(double centre_hz);

  public slots:
    void accept() override;
};
