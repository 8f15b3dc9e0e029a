// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QDialog;
class QDialogButtonBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpacerItem;
class QWidget;
struct ViewerParameters;

// Form of the options dialog: six line edits for the viewer parameters, Cancel
// and OK. The main window's controller reads and writes the edits directly.
class Ui_Options_window {
  public:
    QDialogButtonBox* options_buttonbox = nullptr;
    QGroupBox* parameters_box = nullptr;
    QWidget* layoutWidget = nullptr;
    QGridLayout* parameters_layout = nullptr;
    QLabel* length_label = nullptr;
    QLineEdit* length_edit = nullptr;
    QLabel* depth_label = nullptr;
    QLineEdit* depth_edit = nullptr;
    QLabel* freq_label = nullptr;
    QLineEdit* freq_offset_edit = nullptr;
    QLabel* opt_kHz_label = nullptr;
    QSpacerItem* verticalSpacer = nullptr;
    QLabel* sampling_label = nullptr;
    QLineEdit* sampling_edit = nullptr;
    QLabel* opt_s_label = nullptr;
    QLabel* amplitude_label = nullptr;
    QLineEdit* amplitude_min_edit = nullptr;
    QLineEdit* amplitude_max_edit = nullptr;
    QLabel* dB_label = nullptr;

    // Builds the widgets and their geometry; OK accepts the dialog, Cancel rejects it.
    void setupUi(QDialog* Options_window);
    // Sets every visible text, including the form's own first field texts.
    void retranslateUi(QDialog* Options_window);
    // Shows the six parameters in their text forms.
    void write_parameters(const ViewerParameters& p);
};

namespace Ui {
class Options_window : public Ui_Options_window {};
}  // namespace Ui
