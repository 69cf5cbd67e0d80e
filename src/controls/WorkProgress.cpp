#include "WorkProgress.h"

#include <QApplication>
#include <QProgressDialog>

using namespace Qt::StringLiterals;

TWorkProgress::TWorkProgress(QWidget *parent, const QString &label, int delayMs)
    : m_parent(parent)
    , m_label(label)
    , m_delayMs(delayMs)
{
    // Busy, yet the cancel button still looks clickable.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_clock.start();
}

TWorkProgress::~TWorkProgress()
{
    delete m_dialog;
    QApplication::restoreOverrideCursor();
}

bool TWorkProgress::Step(qint64 done, qint64 total)
{
    if (m_cancelled)
        return false;
    const qint64 elapsed = m_clock.elapsed();
    if (!m_dialog) {
        if (elapsed < m_delayMs)
            return true;
        m_dialog = new QProgressDialog(m_label, u"取消"_s, 0, 0, m_parent);
        m_dialog->setWindowTitle(u"青柚流水帐"_s);
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumDuration(0);
        m_dialog->show();
    } else if (m_lastEvents >= 0 && elapsed - m_lastEvents < 50) {
        return true; // a few times a second is enough for the eye and the cancel button
    }
    if (total > 0) {
        // The bar counts in permille so that a million rows fit its int range.
        m_dialog->setMaximum(1000);
        m_dialog->setValue(int(std::min<qint64>(1000, done * 1000 / total)));
        m_dialog->setLabelText(m_label + u"\n"_s + u"%1 / %2"_s.arg(done).arg(total));
    }
    m_lastEvents = elapsed;
    QApplication::processEvents();
    if (m_dialog && m_dialog->wasCanceled())
        m_cancelled = true;
    return !m_cancelled;
}
