#include "AppSetup.h"
#include "DataModule.h"
#include "LoginForm.h"
#include "MainForm.h"
#include "TestSupport.h"
#include "TestSupportGui.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

// The texts of a menu's commands, without their shortcut marks.
QStringList Texts(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions()) {
        if (!a->isSeparator())
            out << a->text().remove(u'&');
    }
    return out;
}

bool HasLatinWord(const QStringList &texts)
{
    for (const QString &t : texts) {
        for (const QString &word : {u"Copy"_s, u"Paste"_s, u"Undo"_s, u"Cancel"_s, u"Open"_s, u"Select"_s})
            if (t.contains(word))
                return true;
    }
    return false;
}

} // namespace

// The program as it is set up at start, whatever the machine's locale: Qt's own dialogs and
// controls speak Chinese, date pickers start the week on Sunday, titles are the captions.
class TestAppSetup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void chineseLocale();
    void contextMenuOfAnEdit();
    void fileDialog();
    void standardButtons();
    void datePickerStartsOnSunday();
    void titlesAreTheCaptions();
    void desktopEntryAndIcon();
};

void TestAppSetup::initTestCase()
{
    // A machine in another language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY2(AppSetup::Initialise(*qobject_cast<QApplication *>(QCoreApplication::instance())),
             qPrintable(u"no Qt translations in "_s + AppSetup::TranslationsFolder()));
}

void TestAppSetup::chineseLocale()
{
    QCOMPARE(QLocale().language(), QLocale::Chinese);
    QCOMPARE(QLocale().territory(), QLocale::China);
    QCOMPARE(QLocale().monthName(12), u"十二月"_s);
    QVERIFY(!QApplication::windowIcon().isNull());
    QCOMPARE(QGuiApplication::desktopFileName(), u"qybook"_s);
}

void TestAppSetup::contextMenuOfAnEdit()
{
    QLineEdit edit(u"青柚"_s);
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    const QStringList texts = Texts(menu.get());
    QVERIFY2(!HasLatinWord(texts), qPrintable(texts.join(u", "_s)));
    QVERIFY2(texts.filter(u"复制"_s).size() == 1, qPrintable(texts.join(u", "_s)));
    QVERIFY2(texts.filter(u"粘贴"_s).size() == 1, qPrintable(texts.join(u", "_s)));
}

void TestAppSetup::fileDialog()
{
    // The backup's file dialog, as Qt draws it where the desktop offers none. It opens in a
    // folder of its own: the model watches the folder it shows, and other tests running at the
    // same time churn the shared temp folder enough to reset the view to the top.
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(u"备份"_s));
    QFileDialog dialog(nullptr, u"备份数据"_s, folder.path(), TShareDM::FileFilter());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QStringList texts;
    for (const QAbstractButton *b : dialog.findChildren<QAbstractButton *>())
        if (!b->text().isEmpty())
            texts << b->text().remove(u'&');
    for (const QLabel *l : dialog.findChildren<QLabel *>())
        if (!l->text().isEmpty())
            texts << l->text().remove(u'&');
    QVERIFY2(!HasLatinWord(texts), qPrintable(texts.join(u", "_s)));
    QVERIFY2(texts.contains(u"取消"_s), qPrintable(texts.join(u", "_s)));
    QVERIFY2(texts.filter(u"保存"_s).size() >= 1, qPrintable(texts.join(u", "_s)));
    // The list: a folder's kind and its date as a Chinese reader writes them.
    auto *list = dialog.findChild<QAbstractItemView *>(u"treeView"_s);
    QVERIFY(list);
    // The model fills in the background and the root moves to the folder
    // only once it is loaded, so wait for the row itself, not for a count.
    const auto firstRow = [list] {
        return list->model()->index(0, 0, list->rootIndex()).data().toString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(firstRow(), u"备份"_s, 10000);
    QCOMPARE(list->model()->rowCount(list->rootIndex()), 1);
    const QModelIndex row = list->model()->index(0, 0, list->rootIndex());
    QCOMPARE(row.siblingAtColumn(2).data().toString(), u"文件夹"_s);
    const QString date = row.siblingAtColumn(3).data().toString();
    QVERIFY2(!date.isEmpty() && !date.contains(QRegularExpression(u"[A-Za-z]"_s)), qPrintable(date));
    dialog.reject();
}

void TestAppSetup::standardButtons()
{
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove(u'&'), u"取消"_s);
    QVERIFY(box.button(QDialogButtonBox::Yes)->text().contains(u"是"_s));
    QVERIFY(box.button(QDialogButtonBox::No)->text().contains(u"否"_s));
}

void TestAppSetup::datePickerStartsOnSunday()
{
    QDateEdit edit(QDate(2026, 11, 15));
    edit.setCalendarPopup(true);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // Open the drop-down calendar as a person does, at the arrow.
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(edit.width() - 6, edit.height() / 2));
    QCalendarWidget *calendar = edit.calendarWidget();
    QTRY_VERIFY(calendar->isVisible());
    QCOMPARE(calendar->firstDayOfWeek(), Qt::Sunday);
    auto *month = calendar->findChild<QToolButton *>(u"qt_calendar_monthbutton"_s);
    QVERIFY(month);
    QCOMPARE(month->text(), u"十一月"_s);
    // A locale change (the picker follows its parent's) keeps Sunday.
    calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    calendar->hide();
    calendar->show();
    QCOMPARE(calendar->firstDayOfWeek(), Qt::Sunday);
}

void TestAppSetup::titlesAreTheCaptions()
{
    // Nothing is added to a window's title: no separate display name is set.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    TestSupport::TProgramFolder folder;
    TShareDM dm(folder.path());
    TFormLogin login(dm);
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    QCOMPARE(login.windowTitle(), u"青柚流水帐登录"_s);
    QCOMPARE(login.windowHandle()->title(), u"青柚流水帐登录"_s);
    QVERIFY(!login.windowIcon().isNull());
}

void TestAppSetup::desktopEntryAndIcon()
{
    // What the run command does: the entry and the icon go into the user's own folders.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(u"青柚 program"_s);
    const QString data = dir.filePath(u"share"_s);
    QVERIFY(QDir().mkpath(program));
    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_DATA_HOME"_s, data);
    script.setProcessEnvironment(env);
    script.start(qEnvironmentVariable("QY_SOURCE_DIR") + u"/tools/install-desktop-entry.sh"_s, {program});
    QVERIFY(script.waitForFinished(30000));
    QCOMPARE(script.exitCode(), 0);

    // The entry is named as the windows say they belong to it.
    QFile entry(data + u"/applications/"_s + QGuiApplication::desktopFileName() + u".desktop"_s);
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.first(), u"[Desktop Entry]"_s);
    const auto value = [&lines](const QString &key) {
        const QStringList found = lines.filter(QRegularExpression(u"^"_s + QRegularExpression::escape(key) + u"="_s));
        return found.size() == 1 ? found.first().section(u'=', 1) : QString();
    };
    QCOMPARE(value(u"Type"_s), u"Application"_s);
    QCOMPARE(value(u"Name"_s), u"青柚流水帐"_s);
    QCOMPARE(value(u"Exec"_s), u"\""_s + program + u"/qybook\""_s);
    QCOMPARE(value(u"Icon"_s), AppSetup::DesktopEntryName());
    QCOMPARE(value(u"Terminal"_s), u"false"_s);
    QVERIFY(value(u"Categories"_s).split(u';').contains(u"Office"_s));
    QCOMPARE(value(u"StartupWMClass"_s), QCoreApplication::applicationName());

    // The icon is a scalable picture under the name the entry gives.
    QFile icon(data + u"/icons/hicolor/scalable/apps/"_s + AppSetup::DesktopEntryName() + u".svg"_s);
    QVERIFY(icon.open(QIODevice::ReadOnly));
    QXmlStreamReader svg(&icon);
    QVERIFY(svg.readNextStartElement());
    QCOMPARE(svg.name(), u"svg"_s);
    QCOMPARE(svg.attributes().value(u"viewBox"_s), u"0 0 64 64"_s);
    while (!svg.atEnd())
        svg.readNext();
    QVERIFY2(!svg.hasError(), qPrintable(svg.errorString()));
}

int main(int argc, char *argv[])
{
    // As the program main does, on a machine in another language.
    qputenv("LANG", "en_US.UTF-8");
    qunsetenv("LC_ALL");
    AppSetup::PrepareEnvironment();
    QApplication app(argc, argv);
    TestAppSetup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_appsetup.moc"
