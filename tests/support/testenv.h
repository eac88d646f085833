#ifndef REELKIT_TESTENV_H
#define REELKIT_TESTENV_H

#include <QString>
#include <QTemporaryDir>
#include <QtTest>

// Test process set-up: every test runs with a temporary HOME and XDG folders
// (so the real settings store and user folders are never touched), the
// offscreen platform unless another one is chosen, a resources folder of its
// own that sees the bundle's pictures, and a data folder of its own inside
// the temporary home for the list files (AppPaths).
namespace TestEnv {

// Called before the application object exists (REELKIT_TEST_MAIN does it).
void prepareProcess();
// Called after the application object exists.
void prepareApplication();

// The temporary home of this test process.
QString home();
// A fresh resources folder (inside the temporary home) linking the bundle's
// picture folders, catalogue and conversion program; QOvanUtil points at it.
// It also starts a fresh data folder (freshDataDir()).
QString freshResources();
// A fresh, empty per-user data folder inside the temporary home, where the
// program's list files and start-up log go; AppPaths points at it.
QString freshDataDir();
// The bundle's own resources folder (read it, never write it).
QString bundleResources();
// The source tree.
QString sourceDir();

// A whole file's bytes (empty when it cannot be read).
QByteArray readAll(const QString& path);
// Writes a whole file anew; true when every byte was written.
bool writeAll(const QString& path, const QByteArray& data);

} // namespace TestEnv

#define REELKIT_TEST_MAIN_IMPL(AppClass, TestObject)                 \
    int main(int argc, char** argv)                                  \
    {                                                                \
        TestEnv::prepareProcess();                                   \
        AppClass app(argc, argv);                                    \
        app.setAttribute(Qt::AA_Use96Dpi, true);                     \
        TestEnv::prepareApplication();                               \
        TestObject tc;                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                   \
        return QTest::qExec(&tc, argc, argv);                        \
    }

// For tests with widgets.
#define REELKIT_TEST_MAIN(TestObject) REELKIT_TEST_MAIN_IMPL(QApplication, TestObject)
// For window-free tests of the core.
#define REELKIT_TEST_MAIN_CORE(TestObject) REELKIT_TEST_MAIN_IMPL(QCoreApplication, TestObject)

#endif
