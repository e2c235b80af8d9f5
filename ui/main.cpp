#include "ui/tform1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("glasspattern"));
    glass::TForm1 Form1;
    Form1.show();
    return app.exec();
}
