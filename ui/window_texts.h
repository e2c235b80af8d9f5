#pragma once

#include "base/user_error.h"

#include <QString>

class QApplication;
class QLocale;

namespace glass {

// The window's own messages, in the language chosen for it: as its users have always read them,
// or their translation.
QString closeButtonText();
QString writeErrorText();
QString divisionByZeroText();
QString notAWholeNumberText(const QString &text);
QString cannotCreateText(const QString &fileName);

// Names as the window's rows label them ("coherence", "dot size"), the display as its row says it
// ("pixels per degree"), options where a setting has no row.
extern const NameStyle WindowNames;

// Whether the window speaks English: asked for with "en" (GLASS_LANGUAGE or --language), or, when
// nothing is asked, under any locale but a Japanese one and C or POSIX, where its texts stay as
// they always were.
bool windowSpeaksEnglish(const QString &asked, const QLocale &locale);
// Installs the window's English texts in `app`, or takes them away again.
void setWindowLanguage(QApplication &app, bool english);

} // namespace glass
