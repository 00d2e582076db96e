#include "widgets/heldprogressdialog.h"

#include <QCloseEvent>
#include <QProgressBar>

HeldProgressDialog::HeldProgressDialog(QWidget* parent) : QProgressDialog(parent), bar_(new QProgressBar(this))
{
    // Our own bar, so that it can be moved without QProgressDialog::setValue.
    setBar(bar_);
}

void HeldProgressDialog::setProgress(int value)
{
    bar_->setValue(value);
    if (value == bar_->maximum() && autoReset()) reset();
}

void HeldProgressDialog::reject()
{
    // Escape rejects a dialog.
    if (held_) return;
    QProgressDialog::reject();
}

void HeldProgressDialog::closeEvent(QCloseEvent* event)
{
    // The base class would cancel and hide, cancel button or not.
    if (held_) {
        event->ignore();
        return;
    }
    QProgressDialog::closeEvent(event);
}
