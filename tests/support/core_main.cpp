// Entry point of the core test program: no widgets; the system's disk sync for the copies.
#include "platform/SystemDiskSync.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    kivora::installSystemDiskSync();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
