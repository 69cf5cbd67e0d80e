#include "AppSetup.h"
#include "CustomVistaHint.h"
#include "DataModule.h"
#include "MainForm.h"
#include "RunOnceUnit.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QShowEvent>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// With QYBOOK_TRACE set, the program says which windows it shows and raises (for the tests
// that drive two real processes).
class TTrace : public QObject
{
public:
    using QObject::QObject;
    static void Line(const QString &text)
    {
        std::fprintf(stderr, "trace: %s\n", text.toUtf8().constData());
        std::fflush(stderr);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow() && !watched->objectName().isEmpty())
            Line(u"shown "_s + watched->objectName());
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    AppSetup::PrepareEnvironment();
    QApplication app(argc, argv);
    AppSetup::Initialise(app);
    const bool trace = qEnvironmentVariableIsSet("QYBOOK_TRACE");

    int code = 0;
    bool restart = false;
    {
        // One copy per user and desktop session: a second start brings the first forward and quits.
        TRunOnce guard;
        if (guard.RunOnceCheck()) {
            if (trace)
                TTrace::Line(u"another copy is running"_s);
            return 0;
        }
        TVistaHintWindow::Install(&app);

        TTrace tracer;
        if (trace)
            app.installEventFilter(&tracer);

        // The data module outlives the main window: its end runs the automatic backup.
        TShareDM dm;
        TFormMain form(dm);
        guard.OnActivate = [&form, trace] {
            QWidget *raised = RaiseApplicationWindow(&form);
            if (trace && raised)
                TTrace::Line(u"raised "_s + raised->objectName());
        };
        form.show();
        code = app.exec();
        restart = form.RestartRequested();
    }
    // Only now has this copy written its automatic backup and let go of the data file and of
    // the guard, so the new copy finds both free.
    if (restart) {
        if (trace)
            TTrace::Line(u"restarting"_s);
        QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    }
    return code;
}
