/*
 * Supplies the window's messages and the names its errors give to settings. The messages have
 * Japanese source texts, looked up at each call, so they turn English only while setWindowLanguage
 * has its translator installed. Setting names go through WindowNames instead and are not
 * translated.
 */
#include "ui/window_texts.h"

#include "pattern/settings/setting_table.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

#include <algorithm>
#include <utility>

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
    // An explicit choice outranks the locale, and anything but "en" means not English: "fr" gives
    // false even under an English locale.
    if (!asked.isEmpty())
        return asked == QStringLiteral("en");
    return locale.language() != QLocale::Japanese && locale.language() != QLocale::C;
}

void setWindowLanguage(QApplication &app, bool english)
{
    // Remembers the one translator in place, so a repeated call takes the old one away first and
    // translators never pile up.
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
        // When the load fails, `installed` stays null and the messages keep their source texts.
        delete translator;
    }
}

namespace {

// Names as the window's rows label them, the display as its row says it, options where a
// setting has no row.
std::string rowName(std::string_view name)
{
    // The row's label wins; a first field without one is said from its own name, "dot_size" as
    // "dot size".
    const Setting *setting = findSetting(name);
    if (setting && setting->label)
        return setting->label;
    if (setting && setting->firstField) { // the first fields: "dot size", "block x"
        std::string said(name);
        std::replace(said.begin(), said.end(), '_', ' ');
        return said;
    }
    constexpr std::pair<std::string_view, const char *> DisplayRow[] = {
        {"ppd", "pixels per degree"},
        {"viewing_distance_cm", "the eye's distance"},
        {"screen_width_cm", "the screen's width in cm"},
        {"screen_width_px", "the screen's width in pixels"}};
    for (const auto &[figure, said] : DisplayRow)
        if (name == figure)
            return said;
    return OptionNames.name(name);
}

std::string rowNameWithValue(std::string_view name, std::string_view value)
{
    return rowName(name) + " " + std::string(value);
}

} // namespace

const NameStyle WindowNames{rowName, rowNameWithValue};

} // namespace glass
