#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    // Test discovery runs this program too; it must never need a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
