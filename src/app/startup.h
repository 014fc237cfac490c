#pragma once

// Pieces of the program's start-up that are worth testing on their own.

#include <QRect>
#include <QSize>
#include <QString>

class QCoreApplication;

// Loads Qt's own Chinese texts (standard buttons, file dialogs) so they match the window's;
// false when the translation files are not installed.
bool loadQtTranslations(QCoreApplication& app);

// The text printed for --version or --help (-h), which the program answers without opening its
// window; empty for any other command line, which it ignores.
QString commandLineAnswer(int argc, char* argv[]);

// Sets the skin style sheet on the application; false (default look) when it is missing or empty.
bool applySkin();

// Where the main window goes on a screen of the given size: a third of the spare width to the
// left, the spare height / 3.5 above (both from the designed size), and 75 % x 80 % of the
// screen as its size.
QRect placeWindow(QSize screen, QSize designed);
