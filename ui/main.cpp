/*
 * Starts the window program: settles the language, builds the main window, shows it and runs the
 * event loop.
 */
#include "ui/tform1.h"
#include "ui/window_texts.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("glasspattern"));
    // The language: --language en|ja, else GLASS_LANGUAGE, else the locale's.
    QString asked = qEnvironmentVariable("GLASS_LANGUAGE");
    const QStringList arguments = QApplication::arguments();
    // Goes through to the end, so the last language given wins.
    for (qsizetype n = 1; n < arguments.size(); ++n)
        if (arguments[n].startsWith(QStringLiteral("--language=")))
            asked = arguments[n].section('=', 1);
        else if (arguments[n] == QStringLiteral("--language") && n + 1 < arguments.size())
            asked = arguments[++n];
    // Set before the form is built, because a form takes its texts in the language then in force.
    glass::setWindowLanguage(app, glass::windowSpeaksEnglish(asked, QLocale::system()));
    glass::TForm1 Form1;
    Form1.show();
    return app.exec();
}
