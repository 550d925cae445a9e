// Test programs of the grid's core: a QCoreApplication only, no widget platform at all.
#include <gtest/gtest.h>

#include <QCoreApplication>

// Qt and the ODBC drivers keep process-lifetime allocations; leak reports would only show those.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
