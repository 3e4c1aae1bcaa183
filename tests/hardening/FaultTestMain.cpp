#include <QApplication>
#include <gtest/gtest.h>

// The Downloader window needs widgets (offscreen) and every transfer the event loop.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
