/*
 * Builds the application, then its main window, and runs the event loop.
 */
#include "linux/runner/app_delegate.h"
#include "linux/runner/main_app_window.h"

int main(int argc, char** argv)
{
    orvanta::AppDelegate application(argc, argv);
    orvanta::MainAppWindow window;
    window.awakeFromNib();
    return application.exec();
}
