#include <QApplication>
#include <QLabel>

#include <curl/curl.h>

int main(int argc, char* argv[])
{
    curl_global_init(CURL_GLOBAL_ALL);
    int rc;
    {
        QApplication app(argc, argv);
        QLabel window(QStringLiteral("Reelkit"));
        window.setWindowTitle(QStringLiteral("Reelkit"));
        window.resize(640, 400);
        window.show();
        rc = app.exec();
    }
    curl_global_cleanup();
    return rc;
}
