/*
 * Start, Restart and Join hold one mutex while they test joinable() and act on it, so a thread
 * object that is still joinable is never assigned over, which would end the process.
 */
#include "common/JoiningThread.h"

#include <utility>

CJoiningThread::CJoiningThread(std::function<void()> work) { Start(std::move(work)); }

CJoiningThread::~CJoiningThread() { Join(); }

void CJoiningThread::Launch(std::function<void()> work)
{
    // Cleared before the thread exists, because a very short work could otherwise store its true
    // first and have it wiped out.
    finished_ = false;
    thread_ = std::thread([this, work = std::move(work)] {
        work();
        finished_ = true;
    });
}

bool CJoiningThread::Start(std::function<void()> work)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (thread_.joinable())
        return false;
    Launch(std::move(work));
    return true;
}

void CJoiningThread::Restart(std::function<void()> work)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (thread_.joinable())
        thread_.join();
    Launch(std::move(work));
}

void CJoiningThread::Join()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (thread_.joinable())
        thread_.join();
}
