#include "TestEnv.h"
#include <QApplication>
#include <gmock/gmock.h>

// The window tests: a widget application.
int main(int argc, char** argv)
{
    initTestEnvironment();
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
