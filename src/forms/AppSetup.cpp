#include "AppSetup.h"

#include "AppImages.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QEvent>
#include <QFont>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace AppSetup {

namespace {

// Qt's date pickers start the week as the locale does (Monday in China); ours start on Sunday,
// as the month calendar does. A picker's calendar may be made at any time and resets the day
// when its locale changes, so every calendar is set each time it is shown.
class TSundayFirst : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish || event->type() == QEvent::Show) {
            if (auto *calendar = qobject_cast<QCalendarWidget *>(watched);
                calendar && calendar->firstDayOfWeek() != Qt::Sunday)
                calendar->setFirstDayOfWeek(Qt::Sunday);
        }
        return false;
    }
};

// The few texts of Qt's own that its Chinese translations leave in English (the kinds of
// entries a file dialog lists).
class TMissingTranslations : public QTranslator
{
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return QString();
        static const QHash<QByteArray, QString> texts = {
            {"Folder"_ba, u"文件夹"_s}, {"Drive"_ba, u"驱动器"_s},     {"File"_ba, u"文件"_s},
            {"%1 File"_ba, u"%1 文件"_s}, {"Alias"_ba, u"别名"_s}, {"Shortcut"_ba, u"快捷方式"_s}};
        return texts.value(QByteArray(sourceText));
    }
};

} // namespace

void PrepareEnvironment()
{
    if (qEnvironmentVariableIsEmpty("LC_ALL"))
        qputenv("LC_TIME", "zh_CN.UTF-8");
}

QString DesktopEntryName()
{
    return u"qybook"_s;
}

QString TranslationsFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

QStringList CjkFallbackFamilies()
{
    return { u"Noto Sans CJK SC"_s, u"Noto Sans CJK"_s, u"WenQuanYi Micro Hei"_s, u"Droid Sans Fallback"_s };
}

bool Initialise(QApplication &app)
{
    QApplication::setApplicationName(u"qybook"_s);
    // No display name: the window titles are exactly the windows' captions.
    QGuiApplication::setDesktopFileName(DesktopEntryName());
    QApplication::setWindowIcon(AppImages::AppIcon());

    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
    QLocale::setDefault(chinese);
    auto *translator = new QTranslator(&app);
    const bool translated = translator->load(chinese, u"qtbase"_s, u"_"_s, TranslationsFolder());
    if (translated)
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
    QCoreApplication::installTranslator(new TMissingTranslations(&app));
    app.installEventFilter(new TSundayFirst(&app));

    // The program speaks Chinese in 宋体 where it exists, else in the installed CJK font.
    QFont font(QStringList { u"宋体"_s, u"SimSun"_s } + CjkFallbackFamilies());
    font.setPixelSize(12);
    QApplication::setFont(font);
    return translated;
}

} // namespace AppSetup
