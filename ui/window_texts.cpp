#include "ui/window_texts.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

namespace glass {

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("TForm1", text);
}

} // namespace

QString closeButtonText()
{
    return translated("閉じる(&C)");
}

QString writeErrorText()
{
    return translated("ストリームへの書き込みエラー");
}

QString divisionByZeroText()
{
    return translated("ゼロによる除算");
}

QString notAWholeNumberText(const QString &text)
{
    return translated("'%1' は整数ではありません").arg(text);
}

QString cannotCreateText(const QString &fileName)
{
    return translated("ファイル %1 を作成できません").arg(fileName);
}

bool windowSpeaksEnglish(const QString &asked, const QLocale &locale)
{
    if (!asked.isEmpty())
        return asked == QStringLiteral("en");
    return locale.language() != QLocale::Japanese && locale.language() != QLocale::C;
}

void setWindowLanguage(QApplication &app, bool english)
{
    static QTranslator *installed = nullptr;
    if (installed) {
        QApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    if (!english)
        return;
    auto *translator = new QTranslator(&app);
    if (translator->load(QStringLiteral(":/i18n/glasspattern_en.qm"))) {
        QApplication::installTranslator(translator);
        installed = translator;
    } else {
        delete translator;
    }
}

} // namespace glass
