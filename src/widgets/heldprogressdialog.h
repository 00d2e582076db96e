#ifndef HELDPROGRESSDIALOG_H
#define HELDPROGRESSDIALOG_H

#include <QProgressDialog>

class QCloseEvent;
class QProgressBar;

// Progress dialog of a workflow that cannot be cancelled. While held, neither Escape nor a
// close request (the window manager's, or close()) hides it: the workflow behind it runs on,
// and hiding it would hand the window back in the middle. Released, it closes as any other.
class HeldProgressDialog : public QProgressDialog {
    Q_OBJECT

public:
    explicit HeldProgressDialog(QWidget* parent = nullptr);

    void setHeld(bool held) { held_ = held; }
    bool isHeld() const { return held_; }

    // Moves the bar and handles no events. QProgressDialog::setValue runs the event loop once
    // a modal dialog has shown itself: a frame handled in there would overtake the tick or
    // the end that moves the bar. A full bar is emptied, as auto-reset does.
    void setProgress(int value);
    // Not here: see setProgress.
    void setValue(int) = delete;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QProgressBar* bar_;
    bool held_ = false;
};

#endif   // HELDPROGRESSDIALOG_H
