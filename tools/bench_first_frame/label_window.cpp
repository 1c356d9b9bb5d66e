// A bare Qt window with one label: what a start-up costs before any application logic.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("bench_label_window"));
    QLabel label(QStringLiteral("Orvanta"));
    label.setWindowTitle(QStringLiteral("bench_label_window"));
    label.resize(1280, 720);
    label.show();
    return QApplication::exec();
}
