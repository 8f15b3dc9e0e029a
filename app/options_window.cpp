// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/options_window.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>

#include "common/viewer_parameters.h"

namespace {
// The label is made without text, which retranslateUi supplies. With short_height only the height
// is capped, at 15 pixels: 16777215 is the largest width Qt allows a widget, so the width stays
// free.
QLabel* make_label(QWidget* parent, const char* name, bool short_height) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    if (short_height) label->setMaximumSize(QSize(16777215, 15));
    return label;
}

// No validator is set, so the field takes text that is not a number; check_dialog_values turns
// such a text down.
QLineEdit* make_edit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}
}  // namespace

// The widgets made here belong to Options_window, directly or through a widget inside it, so the
// dialog deletes them and this object holds plain pointers. They dangle once the dialog is gone.
void Ui_Options_window::setupUi(QDialog* Options_window) {
    if (Options_window->objectName().isEmpty())
        Options_window->setObjectName(QStringLiteral("Options_window"));
    Options_window->resize(404, 244);

    options_buttonbox = new QDialogButtonBox(Options_window);
    options_buttonbox->setObjectName(QStringLiteral("options_buttonbox"));
    // The button box and the group box are placed by hand, with no layout on the dialog, so they
    // do not move when it is resized. The group box ends at y = 10 + 171 = 181, 19 pixels above
    // the buttons.
    options_buttonbox->setGeometry(QRect(30, 200, 341, 32));
    options_buttonbox->setOrientation(Qt::Horizontal);
    options_buttonbox->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);

    parameters_box = new QGroupBox(Options_window);
    parameters_box->setObjectName(QStringLiteral("parameters_box"));
    parameters_box->setGeometry(QRect(10, 10, 381, 171));
    layoutWidget = new QWidget(parameters_box);
    layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    layoutWidget->setGeometry(QRect(10, 20, 361, 131));
    parameters_layout = new QGridLayout(layoutWidget);
    parameters_layout->setObjectName(QStringLiteral("parameters_layout"));
    parameters_layout->setHorizontalSpacing(6);
    parameters_layout->setVerticalSpacing(0);
    parameters_layout->setContentsMargins(0, 0, 0, 0);

    // Grid arguments are row, column, rows spanned, columns spanned. Rows 0 and 1 hold the first
    // labels and edits, row 2 the gap, row 3 labels again, rows 4 and 5 edits.
    length_label = make_label(layoutWidget, "length_label", true);
    parameters_layout->addWidget(length_label, 0, 0, 1, 1);
    length_edit = make_edit(layoutWidget, "length_edit");
    parameters_layout->addWidget(length_edit, 1, 0, 1, 1);
    depth_label = make_label(layoutWidget, "depth_label", true);
    parameters_layout->addWidget(depth_label, 0, 1, 1, 1);
    depth_edit = make_edit(layoutWidget, "depth_edit");
    parameters_layout->addWidget(depth_edit, 1, 1, 1, 1);
    freq_label = make_label(layoutWidget, "freq_label", true);
    // Spans columns 2 and 3, so the heading covers the edit and its unit.
    parameters_layout->addWidget(freq_label, 0, 2, 1, 2);
    freq_offset_edit = make_edit(layoutWidget, "freq_offset_edit");
    parameters_layout->addWidget(freq_offset_edit, 1, 2, 1, 1);
    opt_kHz_label = make_label(layoutWidget, "opt_kHz_label", false);
    parameters_layout->addWidget(opt_kHz_label, 1, 3, 1, 1);
    // The spacer is no widget: addItem hands it to the layout, which deletes it. Its fixed height
    // of 10 keeps the two groups apart.
    verticalSpacer = new QSpacerItem(5, 10, QSizePolicy::Minimum, QSizePolicy::Fixed);
    parameters_layout->addItem(verticalSpacer, 2, 1, 1, 1);
    sampling_label = make_label(layoutWidget, "sampling_label", true);
    parameters_layout->addWidget(sampling_label, 3, 0, 1, 1);
    sampling_edit = make_edit(layoutWidget, "sampling_edit");
    parameters_layout->addWidget(sampling_edit, 4, 0, 1, 1);
    opt_s_label = make_label(layoutWidget, "opt_s_label", false);
    parameters_layout->addWidget(opt_s_label, 4, 1, 1, 1);
    amplitude_label = make_label(layoutWidget, "amplitude_label", false);
    parameters_layout->addWidget(amplitude_label, 3, 2, 1, 1);
    amplitude_min_edit = make_edit(layoutWidget, "amplitude_min_edit");
    parameters_layout->addWidget(amplitude_min_edit, 4, 2, 1, 1);
    amplitude_max_edit = make_edit(layoutWidget, "amplitude_max_edit");
    parameters_layout->addWidget(amplitude_max_edit, 5, 2, 1, 1);
    dB_label = make_label(layoutWidget, "dB_label", false);
    // Spans rows 4 and 5, so one unit label serves both amplitude edits.
    parameters_layout->addWidget(dB_label, 4, 3, 2, 1);

    // Has to wait until the widgets exist, as it uses their pointers without a check.
    retranslateUi(Options_window);

    QObject::connect(options_buttonbox, &QDialogButtonBox::accepted, Options_window,
                     &QDialog::accept);
    QObject::connect(options_buttonbox, &QDialogButtonBox::rejected, Options_window,
                     &QDialog::reject);
    // Matches slots of the dialog named on_NAME_SIGNAL with its children by object name, so the
    // names must be set by now. The plain QDialog made by Program has no such slots.
    QMetaObject::connectSlotsByName(Options_window);
}

void Ui_Options_window::retranslateUi(QDialog* Options_window) {
    const auto tr = [](const char* text) {
        return QCoreApplication::translate("Options_window", text);
    };
    Options_window->setWindowTitle(tr("Options"));
    parameters_box->setTitle(tr("Starting parameters"));
    length_label->setText(tr("Spectrum length"));
    // The numbers set here are only first texts. Calling retranslateUi again puts them back over
    // typed or written values, so write_parameters has to follow it.
    length_edit->setText(tr("1024"));
    depth_label->setText(tr("Spectrum depth"));
    depth_edit->setText(tr("600"));
    freq_label->setText(tr("Frequency offset"));
    freq_offset_edit->setText(tr("9600"));
    opt_kHz_label->setText(tr("kHz"));
    sampling_label->setText(tr("Sampling period"));
    sampling_edit->setText(tr("1000"));
    opt_s_label->setText(tr("ms"));
    amplitude_label->setText(tr("Min/max amplitude"));
    amplitude_min_edit->setText(tr("0"));
    amplitude_max_edit->setText(tr("10"));
    dB_label->setText(tr("dB"));

    // What each field means, its unit and what it must agree with; on the
    // label as well, where the pointer often rests.
    const struct {
        QLineEdit* edit;
        // May be null: the two amplitude edits share one label, and a tip set for the second would
        // replace that of the first.
        QLabel* label;
        const char* text;
    } tips[] = {
        {length_edit, length_label,
         "Spectrum length N: bins per spectrum, a power of two. It must be the frame length "
         "the server sends (its N), or every row is a wrong spectrum."},
        {depth_edit, depth_label,
         "Spectrum depth D: rows of history kept and shown, the newest at the top."},
        {freq_offset_edit, freq_label,
         "Frequency offset in kHz: half the frequency span shown, from minus to plus this "
         "value around the centre. For spectra of I/Q samples it is half the sample rate."},
        {sampling_edit, sampling_label,
         "Sampling period in ms: the time per row; each period one received spectrum becomes "
         "the newest row. It should match the server's frame interval (1000 / its frames per "
         "second). A new period takes effect at the next Connect."},
        {amplitude_min_edit, amplitude_label,
         "Lower amplitude limit in dB: the bottom of the colour bar and of the 3D view; below "
         "the upper limit."},
        {amplitude_max_edit, nullptr,
         "Upper amplitude limit in dB: the top of the colour bar and of the 3D view; above the "
         "lower limit."},
    };
    for (const auto& tip : tips) {
        tip.edit->setToolTip(tr(tip.text));
        if (tip.label) tip.label->setToolTip(tr(tip.text));
    }
}

// The reals use their own text() because QString::number would turn 9600.0 into "9600" and drop
// the ".0" of a real.
void Ui_Options_window::write_parameters(const ViewerParameters& p) {
    length_edit->setText(QString::number(p.waterfall_fbins));
    depth_edit->setText(QString::number(p.waterfall_depth));
    freq_offset_edit->setText(p.freq_offset.text());
    sampling_edit->setText(QString::number(p.sampling_period));
    amplitude_min_edit->setText(p.amp_min.text());
    amplitude_max_edit->setText(p.amp_max.text());
}
