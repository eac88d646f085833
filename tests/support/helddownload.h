// A downloader for tests of what waits on a transfer thread: it runs until
// the test sets release, whatever Stop() says, and reports nothing but the
// files it is given as its own.
#ifndef REELKIT_HELDDOWNLOAD_H
#define REELKIT_HELDDOWNLOAD_H

#include "idownload.h"

#include <atomic>

class HeldDownload : public IDownload
{
public:
    std::atomic<bool> release{false};
    QStringList files;
    QList<OwnedFile::Identity> identities;
    void run() override
    {
        while (!release)
            msleep(5);
    }
    bool CanBeSuspend() override { return true; }
    void Suspend() override {}
    void Resume() override {}
    void Stop() override {}
    int Speed() override { return 0; }
    qint64 Totol() override { return 0; }
    qint64 Progress() override { return 0; }
    QStringList GetFileList() override { return files; }
    QList<OwnedFile::Identity> GetFileIdentities() override { return identities; }
    QStringList GetUrlList() override { return {}; }
};

#endif
