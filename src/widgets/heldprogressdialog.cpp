#include "widgets/heldprogressdialog.h"

#include <QCloseEvent>

HeldProgressDialog::HeldProgressDialog(QWidget* parent) : QProgressDialog(parent) {}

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
