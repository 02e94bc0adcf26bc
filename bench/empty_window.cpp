// The yardstick for the program's start-up: an empty Qt Widgets window, built with the same
// compiler settings and shown the same way. With --text it shows one line of text as well, which
// tells how much of a window's start-up is the font system's.

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(674, 566);
    if (QApplication::arguments().contains(QStringLiteral("--text"))) {
        auto* label = new QLabel(QStringLiteral("Läckage"), &window);
        label->move(10, 10);
    }
    window.show();
    return QApplication::exec();
}
