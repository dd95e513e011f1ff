// Entry point of every test program: a QApplication (offscreen in CTest) so window
// tests can create widgets, then GoogleTest.
#include "platform/SystemDiskSync.h"
#include "widgets/AppFonts.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kivora"));
    kivora::installFontSubstitutions();
    kivora::installSystemDiskSync();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
