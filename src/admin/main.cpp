#include "AdminCommands.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

int main(int argc, char *argv[])
{
    // Writing a PDF needs fonts and a painter: a GUI application on Qt's offscreen platform,
    // so it works without a display and without anything set in the environment.
    bool pdf = false;
    for (int i = 1; i < argc; ++i)
        pdf = pdf || std::strcmp(argv[i], "--pdf") == 0;
    static char platformOption[] = "-platform";
    static char offscreen[] = "offscreen";
    std::vector<char *> arguments(argv, argv + argc);
    if (pdf)
        arguments.insert(arguments.begin() + 1, {platformOption, offscreen});
    int count = int(arguments.size());
    arguments.push_back(nullptr);
    std::unique_ptr<QCoreApplication> app;
    if (pdf)
        app = std::make_unique<QGuiApplication>(count, arguments.data());
    else
        app = std::make_unique<QCoreApplication>(count, arguments.data());
    QCoreApplication::setOrganizationName(QStringLiteral("QYBook"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTextStream in(stdin);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const int code = AdminCommands::Run(args, {out, err, in});
    out.flush();
    err.flush();
    return code;
}
