// The GUI tests' main: a QApplication prepared as Utaba's is, then GoogleTest.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/qt/qt_app.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();  // test discovery needs no window system
    QApplication app(argc, argv);
    utaba::qt::PrepareApplication(app);
    return RUN_ALL_TESTS();
}
