#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

class QWidget;

// The progress of work that may take a while (a long report, an export): a dialog with a cancel
// button that appears only once the work has run longer than `delayMs`, showing how far it got,
// or that it is busy when the total is unknown. The work calls Step often; Step is cheap until
// the dialog is due and afterwards lets it repaint and take the cancel click.
class TWorkProgress
{
public:
    TWorkProgress(QWidget *parent, const QString &label, int delayMs = 1000);
    ~TWorkProgress();
    TWorkProgress(const TWorkProgress &) = delete;
    TWorkProgress &operator=(const TWorkProgress &) = delete;

    // `done` of `total` (total 0: unknown). False once the user cancelled.
    bool Step(qint64 done, qint64 total);
    bool WasCancelled() const { return m_cancelled; }
    // The dialog once it is shown (null before), for tests.
    QProgressDialog *Dialog() const { return m_dialog; }

private:
    QWidget *m_parent;
    QString m_label;
    int m_delayMs;
    QElapsedTimer m_clock;
    qint64 m_lastEvents = -1;
    QPointer<QProgressDialog> m_dialog;
    bool m_cancelled = false;
};
