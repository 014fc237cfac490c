#pragma once

// Pieces of the program's start-up that are worth testing on their own.

#include <QRect>
#include <QSize>
#include <QString>

class QString;

// Makes the window speak language ("zh_CN" or "en"), replacing the language chosen before:
// Qt's own Chinese texts (standard buttons, file dialogs) for Chinese, our English texts for
// English. Widgets receive QEvent::LanguageChange. False when the translation is not installed.
bool applyLanguage(const QString& language);

// The text printed for --version or --help (-h), which the program answers without opening its
// window; empty for any other command line, which it ignores.
QString commandLineAnswer(int argc, char* argv[]);

// Sets the skin style sheet on the application; false (default look) when it is missing or empty.
bool applySkin();

// Where the main window goes on a screen of the given size: a third of the spare width to the
// left, the spare height / 3.5 above (both from the designed size), and 75 % x 80 % of the
// screen as its size.
QRect placeWindow(QSize screen, QSize designed);
