// Entry point of every test program: a QApplication (offscreen in CTest) so window
// tests can create widgets, then GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kivora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kivora! 顧客管理・予定管理システム"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
