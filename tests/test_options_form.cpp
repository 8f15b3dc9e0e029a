// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "app/options_window.h"
#include "common/viewer_parameters.h"

// Builds the options form on a bare dialog, without the rest of the program, and checks its
// layout, tooltips, first texts, the filling in of parameters and the two closing buttons. Qt Test
// calls init before and cleanup after every test and data row, so each starts with a new dialog.
// The dialog owns the widgets, while the form merely points to them, which is why both are renewed
// together.
class TestOptionsForm : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        dialog_ = std::make_unique<QDialog>();
        // Starts from an empty form, so no pointer into the previous, deleted dialog survives.
        form_ = Ui_Options_window{};
        form_.setupUi(dialog_.get());
    }
    // Deletes the dialog and its child widgets. The pointers in form_ are stale from here until
    // the next init.
    void cleanup() { dialog_.reset(); }

    void frame() {
        QCOMPARE(dialog_->objectName(), QStringLiteral("Options_window"));
        QCOMPARE(dialog_->size(), QSize(404, 244));
        QCOMPARE(dialog_->windowTitle(), QStringLiteral("Options"));
        QCOMPARE(form_.options_buttonbox->objectName(), QStringLiteral("options_buttonbox"));
        QCOMPARE(form_.options_buttonbox->geometry(), QRect(30, 200, 341, 32));
        QCOMPARE(form_.options_buttonbox->orientation(), Qt::Horizontal);
        QCOMPARE(form_.options_buttonbox->standardButtons(),
                 QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
        QCOMPARE(form_.parameters_box->objectName(), QStringLiteral("parameters_box"));
        QCOMPARE(form_.parameters_box->title(), QStringLiteral("Starting parameters"));
        QCOMPARE(form_.parameters_box->geometry(), QRect(10, 10, 381, 171));
        // The layout widget sits inside the group box, so its geometry is measured from the box's
        // corner, not the dialog's.
        QCOMPARE(form_.layoutWidget->parentWidget(), form_.parameters_box);
        QCOMPARE(form_.layoutWidget->geometry(), QRect(10, 20, 361, 131));
        QGridLayout* grid = form_.parameters_layout;
        QCOMPARE(grid->objectName(), QStringLiteral("parameters_layout"));
        QCOMPARE(grid->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(grid->horizontalSpacing(), 6);
        QCOMPARE(grid->verticalSpacing(), 0);
        // The spacer holding rows 1 and 3 apart.
        QLayoutItem* spacer = grid->itemAtPosition(2, 1);
        // An empty cell gives a null item, and a cell with a widget gives a null spacerItem; both
        // are ruled out before the lines that follow use them.
        QVERIFY(spacer && spacer->spacerItem());
        QCOMPARE(spacer->sizeHint(), QSize(5, 10));
        QCOMPARE(spacer->spacerItem()->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        // With a vertical spacing of 0, this fixed height of 10 is what separates the upper fields
        // from the lower labels.
        QCOMPARE(spacer->spacerItem()->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }

    // Every field says what it means, its unit and what it must agree with.
    void tooltips_data() {
        // The rows list key phrases rather than whole tooltips, so the wording around them may
        // change freely. Their spelling and case must match.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("mentions");
        QTest::newRow("length_edit")
            << "length_edit" << QStringList{"bins", "power of two", "the server sends", "its N"};
        QTest::newRow("depth_edit") << "depth_edit" << QStringList{"rows"};
        QTest::newRow("freq_offset_edit")
            << "freq_offset_edit"
            << QStringList{"kHz", "half the frequency span", "I/Q", "half the sample rate"};
        // "next Connect" warns the user that a new period does not reach a source already running.
        QTest::newRow("sampling_edit")
            << "sampling_edit"
            << QStringList{"ms", "time per row", "server's frame interval", "next Connect"};
        QTest::newRow("amplitude_min_edit") << "amplitude_min_edit" << QStringList{"dB", "below"};
        QTest::newRow("amplitude_max_edit") << "amplitude_max_edit" << QStringList{"dB", "above"};
    }
    void tooltips() {
        QFETCH(QString, name);
        QFETCH(QStringList, mentions);
        auto* edit = dialog_->findChild<QLineEdit*>(name);
        QVERIFY(edit);
        // Both texts go into one arg call, which fills the markers in a single pass, so a percent
        // sign in a phrase is not taken for a marker.
        for (const QString& words : mentions)
            QVERIFY2(
                edit->toolTip().contains(words),
                qPrintable(QStringLiteral("\"%1\" not in \"%2\"").arg(words, edit->toolTip())));
    }
    // No field is left without one.
    void every_field_has_a_tooltip() {
        const auto edits = dialog_->findChildren<QLineEdit*>();
        // Without this count the loop would pass on an empty list. A new field has to be added
        // here, and to tooltips_data as well.
        QCOMPARE(edits.size(), 6);
        for (const QLineEdit* edit : edits)
            QVERIFY2(!edit->toolTip().isEmpty(), qPrintable(edit->objectName()));
    }

    void cells_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("cell");   // row, column, row span, column span
        QTest::addColumn<QString>("text");      // the form's own first text
        QTest::addColumn<bool>("short_label");  // maximum height 15

        QTest::newRow("length_label")
            << "length_label" << QList<int>{0, 0, 1, 1} << "Spectrum length" << true;
        QTest::newRow("length_edit") << "length_edit" << QList<int>{1, 0, 1, 1} << "1024" << false;
        QTest::newRow("depth_label")
            << "depth_label" << QList<int>{0, 1, 1, 1} << "Spectrum depth" << true;
        QTest::newRow("depth_edit") << "depth_edit" << QList<int>{1, 1, 1, 1} << "600" << false;
        // Spans two columns, so it stands over both the frequency field and its kHz unit in the
        // row below.
        QTest::newRow("freq_label")
            << "freq_label" << QList<int>{0, 2, 1, 2} << "Frequency offset" << true;
        QTest::newRow("freq_offset_edit")
            << "freq_offset_edit" << QList<int>{1, 2, 1, 1} << "9600" << false;
        QTest::newRow("opt_kHz_label")
            << "opt_kHz_label" << QList<int>{1, 3, 1, 1} << "kHz" << false;
        QTest::newRow("sampling_label")
            << "sampling_label" << QList<int>{3, 0, 1, 1} << "Sampling period" << true;
        QTest::newRow("sampling_edit")
            << "sampling_edit" << QList<int>{4, 0, 1, 1} << "1000" << false;
        QTest::newRow("opt_s_label") << "opt_s_label" << QList<int>{4, 1, 1, 1} << "ms" << false;
        QTest::newRow("amplitude_label")
            << "amplitude_label" << QList<int>{3, 2, 1, 1} << "Min/max amplitude" << false;
        QTest::newRow("amplitude_min_edit")
            << "amplitude_min_edit" << QList<int>{4, 2, 1, 1} << "0" << false;
        // This is the form's own first text. The default parameters hold 25, which replaces it
        // once write_parameters has run, as shows_parameters checks.
        QTest::newRow("amplitude_max_edit")
            << "amplitude_max_edit" << QList<int>{5, 2, 1, 1} << "10" << false;
        // Spans rows 4 and 5, one unit label serving both the minimum and the maximum field.
        QTest::newRow("dB_label") << "dB_label" << QList<int>{4, 3, 2, 1} << "dB" << false;
    }
    void cells() {
        QFETCH(QString, name);
        QFETCH(QList<int>, cell);
        QFETCH(QString, text);
        QFETCH(bool, short_label);
        auto* widget = dialog_->findChild<QWidget*>(name);
        QVERIFY(widget);
        const int index = form_.parameters_layout->indexOf(widget);
        // indexOf gives -1 for a widget that exists but is not in this grid, and getItemPosition
        // would then leave the list untouched.
        QVERIFY(index >= 0);
        // Sized to four at once, because the call below writes through pointers to its elements.
        QList<int> got(4);
        form_.parameters_layout->getItemPosition(index, &got[0], &got[1], &got[2], &got[3]);
        QCOMPARE(got, cell);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            QCOMPARE(label->text(), text);
            // Works both ways: a label marked false must not have the height limit either.
            QCOMPARE(label->maximumHeight() == 15, short_label);
        } else {
            auto* edit = qobject_cast<QLineEdit*>(widget);
            QVERIFY(edit);
            QCOMPARE(edit->text(), text);
        }
    }

    // Writes the parameters twice into one form, so the second round also shows that old texts are
    // replaced and not added to.
    void shows_parameters() {
        ViewerParameters p;
        form_.write_parameters(p);
        // The defaults: a frequency offset that did not come from text appears as "9600", without
        // ".0".
        QCOMPARE(fields(), (QStringList{"1024", "600", "9600", "1000", "0", "25"}));
        p.waterfall_fbins = 2048;
        p.waterfall_depth = 300;
        p.sampling_period = 2;
        p.freq_offset = RealParameter::from_text(9600);
        p.amp_min = RealParameter::from_text(-0.5);
        p.amp_max = RealParameter::from_text(1e-5);
        form_.write_parameters(p);
        // Real values from text take the written form checked in test_number_text.cpp: 9600 gives
        // "9600.0" and 1e-5 gives "1e-05".
        QCOMPARE(fields(), (QStringList{"2048", "300", "9600.0", "2", "-0.5", "1e-05"}));
    }

    void buttons_close_dialog_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        // Button and result travel as plain int; the test turns the button back into its enum to
        // find it.
        QTest::newRow("OK accepts") << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("Cancel rejects") << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
    }
    void buttons_close_dialog() {
        QFETCH(int, button);
        QFETCH(int, result);
        // Must exist before the click, as a spy records only what is emitted after its creation.
        QSignalSpy accepted(dialog_.get(), &QDialog::accepted);
        // The dialog has to be visible first, or the later check that it closed would pass without
        // any click. show, unlike exec, returns at once, so the test can go on to press the
        // button.
        dialog_->show();
        form_.length_edit->setText(QStringLiteral("typed"));
        form_.options_buttonbox->button(QDialogButtonBox::StandardButton(button))->click();
        QVERIFY(!dialog_->isVisible());
        QCOMPARE(dialog_->result(), result);
        // The result code and the signal are checked separately: OK must emit accepted once,
        // Cancel not at all.
        QCOMPARE(accepted.count(), result == QDialog::Accepted ? 1 : 0);
        // Texts typed before closing stay for the next opening.
        QCOMPARE(form_.length_edit->text(), QStringLiteral("typed"));
    }

  private:
    // The six texts in the order the expected lists use: length, depth, frequency offset, sampling
    // period, minimum and maximum amplitude.
    QStringList fields() const {
        return {form_.length_edit->text(),        form_.depth_edit->text(),
                form_.freq_offset_edit->text(),   form_.sampling_edit->text(),
                form_.amplitude_min_edit->text(), form_.amplitude_max_edit->text()};
    }

    // Owns the widgets that form_ points to; use form_ only while this is set.
    std::unique_ptr<QDialog> dialog_;
    Ui_Options_window form_;
};

// The form consists of widgets, so a QApplication is needed here too.
QTEST_MAIN(TestOptionsForm)
#include "test_options_form.moc"
