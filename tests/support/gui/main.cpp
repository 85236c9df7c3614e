#include "gui/kit/theme.h"
#include "support/environment.h"

#include <QApplication>
#include <gmock/gmock.h>

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    tarvelin::test::isolate_tests_from_user();
    // Set QT_QPA_PLATFORM to watch the tests in real windows.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QApplication application(argc, argv);
    tarvelin::kit::install();
    return RUN_ALL_TESTS();
}
