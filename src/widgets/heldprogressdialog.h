#ifndef HELDPROGRESSDIALOG_H
#define HELDPROGRESSDIALOG_H

#include <QProgressDialog>

class QCloseEvent;

// Progress dialog of a workflow that cannot be cancelled. While held, neither Escape nor a
// close request (the window manager's, or close()) hides it: the workflow behind it runs on,
// and hiding it would hand the window back in the middle. Released, it closes as any other.
class HeldProgressDialog : public QProgressDialog {
    Q_OBJECT

public:
    explicit HeldProgressDialog(QWidget* parent = nullptr);

    void setHeld(bool held) { held_ = held; }
    bool isHeld() const { return held_; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool held_ = false;
};

#endif   // HELDPROGRESSDIALOG_H
