#include "TestEnv.h"
#include <QGuiApplication>
#include <gmock/gmock.h>

// The logic tests: a GUI application for fonts and pictures of the report engine, no widgets.
int main(int argc, char** argv)
{
    initTestEnvironment();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
