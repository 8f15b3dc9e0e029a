// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/centre_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "views/scales/frequency_labels.h"

namespace {
// Shows a small form for one frequency and turns what is typed there into a number of Hz.
// open_with fills the field and shows the window; OK leads to accept, which either keeps the
// dialog open with a reason in red or closes it and emits centre_chosen. Formatting and reading
// the text are both left to frequency_labels.
QString tr_centre(const char* text) {
    return QCoreApplication::translate("CentreDialog", text);
}
}  // namespace

CentreDialog::CentreDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("centre_dialog");
    setWindowTitle(tr_centre("Centre frequency"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    centre_edit = new QLineEdit(this);
    centre_edit->setObjectName("centre_edit");
    centre_edit->setMinimumWidth(160);
    centre_edit->setClearButtonEnabled(true);
    form->addRow(tr_centre("Centre frequency:"), centre_edit);
    layout->addLayout(form);
    hint_label = new QLabel(
        tr_centre("For example 100 MHz, 2.4 GHz, 433.92M or 100e6. Leave it empty to show\n"
                  "frequencies as offsets from the centre."),
        this);
    hint_label->setObjectName("centre_hint_label");
    layout->addWidget(hint_label);
    message_label = new QLabel(this);
    message_label->setObjectName("centre_message_label");
    message_label->setWordWrap(true);
    message_label->setStyleSheet(QStringLiteral("color: #c00000"));
    message_label->hide();
    layout->addWidget(message_label);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName("centre_buttonbox");
    layout->addWidget(buttons);
    // OK goes through the override below, which may refuse to close; Cancel goes straight to
    // QDialog::reject, so centre_chosen is not emitted.
    connect(buttons, &QDialogButtonBox::accepted, this, &CentreDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A new text starts without the last refusal.
    connect(centre_edit, &QLineEdit::textEdited, message_label, &QLabel::hide);
}

void CentreDialog::open_with(double centre_hz) {
    // Zero, a negative value and NaN all fail this test and give an empty field.
    centre_edit->setText(centre_hz > 0 ? frequency_labels::centre_text(centre_hz) : QString());
    centre_edit->selectAll();
    // setText does not emit textEdited, so a refusal left from the last showing has to be hidden
    // here.
    message_label->hide();
    open();
    centre_edit->setFocus();
}

void CentreDialog::accept() {
    // Stays 0 for an empty or blank field, the value that centre_chosen defines as no centre.
    double hz = 0;
    if (!centre_edit->text().trimmed().isEmpty()) {
        QString why;
        const auto read = frequency_labels::read_centre(centre_edit->text(), &why);
        if (!read) {
            message_label->setText(why);
            message_label->show();
            centre_edit->setFocus();
            centre_edit->selectAll();
            return;
        }
        hz = *read;
    }
    // The base call closes the dialog before the signal goes out, so receivers run with it already
    // hidden.
    QDialog::accept();
    emit centre_chosen(hz);
}
