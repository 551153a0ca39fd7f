// Segment jobs against nginx and the fault server: byte-exact downloads, resuming, giving up, refusing a body
// that does not start at the byte asked for, and the start and stop rules.
#include "acquisition/DownloadFile.h"
#include "acquisition/FStream.h"
#include "common/FileHelpers.h"
#include "common/TextHelpers.h"
#include "tests/acquisition/ServerFixture.h"
#include "tests/support/NonRegularFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace acqtest;

namespace {

// Counts a job's callbacks and waits for its outcome.
class CJobWatch {
public:
    explicit CJobWatch(CDownloadFile& job) : job_(job)
    {
        job.onFinished = [this](const std::wstring&) {
            std::lock_guard<std::mutex> g(m_);
            ++finished_;
            cv_.notify_all();
        };
        job.onError = [this](const int& code) {
            std::lock_guard<std::mutex> g(m_);
            errors_.push_back(code);
            cv_.notify_all();
        };
    }
    // Waits (with a generous guard against a hang) until the job finished or gave up and its worker ended.
    bool WaitEnd()
    {
        std::unique_lock<std::mutex> lock(m_);
        bool ended = cv_.wait_for(lock, std::chrono::seconds(120), [this] { return finished_ > 0 || !errors_.empty(); });
        lock.unlock();
        while (ended && job_.IsWorkerAlive())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ended;
    }
    int Finished()
    {
        std::lock_guard<std::mutex> g(m_);
        return finished_;
    }
    std::vector<int> Errors()
    {
        std::lock_guard<std::mutex> g(m_);
        return errors_;
    }

private:
    CDownloadFile& job_;
    std::mutex m_;
    std::condition_variable cv_;
    int finished_ = 0;
    std::vector<int> errors_;
};

class AcquisitionDownloadFile : public CServerTest {
protected:
    std::wstring Target(const std::string& name) { return DownloadsDir() + Utf8ToWide(name); }
    std::string Part(const std::wstring& target, int i) { return WideToUtf8(target) + "_" + std::to_string(i); }

    void MergeAll(const std::vector<CDownloadFile*>& jobs)
    {
        std::multimap<std::wstring, std::wstring> parts;
        for (auto* job : jobs)
            parts.emplace(job->GetTargetPath(), job->GetPartPath());
        std::promise<void> done;
        CFStream::Instance()->Merge(parts, [&](const MergedFiles&) { done.set_value(); });
        done.get_future().get();
        CFStream::Instance()->WaitMerge();
    }
    // A one-segment job for a file of `size` bytes that the fault server sends in `mode`; `name` gets its name.
    std::unique_ptr<CDownloadFile> FaultJob(const std::string& mode, uint32_t size, std::string& name)
    {
        name = UniqueName(mode) + ".run";
        std::string address = FaultUrl(mode + "/" + std::to_string(size) + "/" + name);
        auto job = std::make_unique<CDownloadFile>(address, Target(name));
        job->Setup(0, size, size);
        return job;
    }
    // The "bytes=A-B" of every GET the fault server saw for `name`.
    std::vector<std::string> FaultRanges(const std::string& name)
    {
        std::vector<std::string> ranges;
        for (const auto& line : FaultLog(name)) {
            if (line.rfind("GET ", 0) == 0)
                ranges.push_back(line.substr(line.find("bytes=")).substr(0, line.substr(line.find("bytes=")).find(' ')));
        }
        return ranges;
    }
};

} // namespace

// Three segments join into the server's bytes, each asking only for its range. Segments told the size the
// manifest's probe found ask the server for nothing else; the others probe it themselves.
TEST_F(AcquisitionDownloadFile, SegmentsMergeIntoTheServersBytes)
{
    for (bool toldTheSize : {false, true}) {
        SCOPED_TRACE(toldTheSize ? "told the size" : "probing");
        std::string name = UniqueName("merged") + ".run";
        std::string bytes = RandomBytes(3 * 1024 * 1024 + 17);
        std::string url = ServeFromNginx(name, bytes);
        const uint32_t size = static_cast<uint32_t>(bytes.size());
        const uint32_t unit = size / 2;
        CDownloadFile first(url, Target(name)), second(url, Target(name)), third(url, Target(name));
        first.Setup(0, unit, unit);
        second.Setup(unit, unit, unit);
        third.Setup(2 * unit, size - 2 * unit, unit);
        CJobWatch w1(first), w2(second), w3(third);
        for (CDownloadFile* job : {&first, &second, &third}) {
            if (toldTheSize)
                job->SetRemoteSize(size);
            ASSERT_TRUE(job->Start());
        }
        ASSERT_TRUE(w1.WaitEnd() && w2.WaitEnd() && w3.WaitEnd());
        EXPECT_EQ(w1.Finished() + w2.Finished() + w3.Finished(), 3);
        EXPECT_EQ(third.GetPartPath(), Target(name) + L"_2");
        MergeAll({&first, &second, &third});
        EXPECT_EQ(FileSha256(WideToUtf8(Target(name))), Sha256(bytes));

        std::vector<std::string> log = AccessLog(name);
        int gets = 0;
        for (const auto& line : log) {
            if (line.rfind("GET ", 0) != 0)
                continue;
            ++gets;
            EXPECT_NE(line.find("206"), std::string::npos) << line;
            EXPECT_NE(line.find("\"BRINDLEX-RSX8.8-DOWNLOADER\""), std::string::npos) << line;
        }
        EXPECT_EQ(gets, 3);
        if (toldTheSize) {
            EXPECT_EQ(log.size(), 3u) << "a segment told the size probed the server";
        }
    }
}

// An attempt the server breaks off (a reset connection, a silent server past the attempt's time limit, a
// transfer crawling below the stall limit) fails; the next attempt asks for the rest, from where the part file
// ends, and the segment finishes with the server's bytes.
TEST_F(AcquisitionDownloadFile, BrokenOffAttemptIsResumedByTheNext)
{
    struct _tagRow {
        const char* mode;
        uint32_t size;
        long resumedAtMost;      // the server breaks off before this byte
        void (*limits)(bool on); // shortens the limit that ends the attempt, and restores it
    };
    const _tagRow rows[] = {
        {"reset", 600000, 200000, [](bool) {}},
        {"stall", 300000, 300000, [](bool on) { CDownloadFile::SetAttemptTimeLimit(on ? 2 : 180); }},
        {"crawl", 300000, 300000, [](bool on) { CDownloadFile::SetStallLimit(on ? 1024 : 0, on ? 2 : 0); }},
    };
    for (const _tagRow& row : rows) {
        SCOPED_TRACE(row.mode);
        std::string name;
        std::unique_ptr<CDownloadFile> job = FaultJob(row.mode, row.size, name);
        CJobWatch watch(*job);
        row.limits(true);
        ASSERT_TRUE(job->Start());
        bool ended = watch.WaitEnd();
        row.limits(false);
        ASSERT_TRUE(ended);
        EXPECT_EQ(watch.Finished(), 1);
        EXPECT_TRUE(watch.Errors().empty());
        EXPECT_EQ(Sha256(ReadFile(Part(Target(name), 0))), Sha256(PatternBytes(0, row.size)));
        std::string last = "-" + std::to_string(row.size - 1);
        auto ranges = FaultRanges(name);
        ASSERT_EQ(ranges.size(), 2u);
        EXPECT_EQ(ranges[0], "bytes=0" + last);
        long resumedAt = std::stol(ranges[1].substr(6));
        EXPECT_GT(resumedAt, 0);
        EXPECT_LE(resumedAt, row.resumedAtMost);
        EXPECT_EQ(ranges[1], "bytes=" + std::to_string(resumedAt) + last);
    }
}

// A server that answers with errors on every attempt, or with bytes in an encoding nobody asked for (those
// bytes are not the file's), fails the segment with one error after its attempts, and nothing is stored.
TEST_F(AcquisitionDownloadFile, FailedAttemptsRaiseOneErrorAndStoreNothing)
{
    struct _tagRow {
        const char* mode;
        uint32_t size;
        int curlCode;
    };
    const _tagRow rows[] = {
        {"error503", 5000, 22},  // CURLE_HTTP_RETURNED_ERROR
        {"gzip", 300000, 61},    // CURLE_BAD_CONTENT_ENCODING
    };
    for (const _tagRow& row : rows) {
        SCOPED_TRACE(row.mode);
        std::string name;
        std::unique_ptr<CDownloadFile> job = FaultJob(row.mode, row.size, name);
        CJobWatch watch(*job);
        ASSERT_TRUE(job->Start());
        ASSERT_TRUE(watch.WaitEnd());
        EXPECT_EQ(watch.Errors(), std::vector<int>{row.curlCode});
        EXPECT_EQ(watch.Finished(), 0);
        EXPECT_EQ(FaultRanges(name).size(), 3u);
        EXPECT_EQ(GetFileSize(Utf8ToWide(Part(Target(name), 0))), 0);
        EXPECT_FALSE(job->IsDone());
    }
}

TEST_F(AcquisitionDownloadFile, WholeBodyAnsweredToALaterRangeIsRefused)
{
    std::string name = UniqueName("norange") + ".run";
    std::string url = FaultUrl("ignorerange/200000/" + name);
    CDownloadFile head(url, Target(name)), tail(url, Target(name));
    head.Setup(0, 100000, 100000);
    tail.Setup(100000, 100000, 100000);
    CJobWatch headWatch(head), tailWatch(tail);
    ASSERT_TRUE(head.Start());
    ASSERT_TRUE(tail.Start());
    ASSERT_TRUE(headWatch.WaitEnd() && tailWatch.WaitEnd());
    EXPECT_EQ(headWatch.Finished(), 1);
    EXPECT_EQ(Sha256(ReadFile(Part(Target(name), 0))), Sha256(PatternBytes(0, 100000)));
    EXPECT_EQ(tailWatch.Finished(), 0);
    EXPECT_EQ(tailWatch.Errors(), std::vector<int>{33});  // CURLE_RANGE_ERROR: the body was refused
    EXPECT_EQ(GetFileSize(Utf8ToWide(Part(Target(name), 1))), 0);
}

TEST_F(AcquisitionDownloadFile, ResumesFromAPartFileAtItsStartPlusWhatItHolds)
{
    std::string name = UniqueName("resume") + ".run";
    CDownloadFile job(FaultUrl("ok/200000/" + name), Target(name));
    job.Setup(100000, 100000, 100000);
    WriteFile(Part(Target(name), 1), PatternBytes(100000, 1000));
    CJobWatch watch(job);
    ASSERT_TRUE(job.Start());
    ASSERT_TRUE(watch.WaitEnd());
    EXPECT_EQ(FaultRanges(name), std::vector<std::string>{"bytes=101000-199999"});
    EXPECT_EQ(Sha256(ReadFile(Part(Target(name), 1))), Sha256(PatternBytes(100000, 100000)));
}

TEST_F(AcquisitionDownloadFile, CompletePartFileFinishesWithoutATransfer)
{
    std::string name = UniqueName("complete") + ".run";
    CDownloadFile job(FaultUrl("ok/4000/" + name), Target(name));
    job.Setup(0, 4000, 4000);
    WriteFile(Part(Target(name), 0), PatternBytes(0, 4000));
    CJobWatch watch(job);
    ASSERT_TRUE(job.Start());
    ASSERT_TRUE(watch.WaitEnd());
    EXPECT_EQ(watch.Finished(), 1);
    EXPECT_TRUE(FaultRanges(name).empty());
    double percent = 0, speed = -1;
    uint32_t bytes = 0;
    job.GetProgress(percent, speed, bytes);
    EXPECT_DOUBLE_EQ(percent, 100.0);
    EXPECT_EQ(speed, 0.0);
    EXPECT_EQ(bytes, 4000u);
}

TEST_F(AcquisitionDownloadFile, StalePartThatCannotBeDeletedFailsTheSegment)
{
    std::string name = UniqueName("stale") + ".run";
    std::wstring target = Target(name);
    std::filesystem::create_directories(Part(target, 0) + "/inside");
    CDownloadFile job(FaultUrl("ok/4000/" + name), target);
    job.Setup(0, 4000, 4000);
    CJobWatch watch(job);
    ASSERT_TRUE(job.Start());
    ASSERT_TRUE(watch.WaitEnd());
    EXPECT_EQ(watch.Finished(), 0);
    EXPECT_EQ(watch.Errors(), std::vector<int>{23});
    EXPECT_TRUE(FaultRanges(name).empty());
    // Once the stale part is gone the segment starts from nothing.
    std::filesystem::remove_all(Part(target, 0));
    CJobWatch again(job);
    ASSERT_TRUE(job.Start());
    ASSERT_TRUE(again.WaitEnd());
    EXPECT_EQ(Sha256(ReadFile(Part(target, 0))), Sha256(PatternBytes(0, 4000)));
}

TEST_F(AcquisitionDownloadFile, StopLeavesAStalledTransferAndStartResumes)
{
    std::string name = UniqueName("stopped") + ".run";
    CDownloadFile job(FaultUrl("stall/300000/" + name), Target(name));
    job.Setup(0, 300000, 300000);
    EXPECT_FALSE(job.Stop());  // never started
    CJobWatch watch(job);
    ASSERT_TRUE(job.Start());
    for (;;) {
        double percent = 0, speed = 0;
        uint32_t bytes = 0;
        job.GetProgress(percent, speed, bytes);
        if (bytes > 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(job.Stop());
    EXPECT_EQ(job.GetState(), SegmentState::Stopped);
    EXPECT_FALSE(job.Stop());
    EXPECT_TRUE(watch.Errors().empty());
    ASSERT_TRUE(job.Start());
    ASSERT_TRUE(watch.WaitEnd());
    EXPECT_EQ(Sha256(ReadFile(Part(Target(name), 0))), Sha256(PatternBytes(0, 300000)));
    EXPECT_FALSE(job.Start());  // Done is final
    EXPECT_TRUE(job.Stop());    // its worker ended but was never joined
    EXPECT_EQ(job.GetState(), SegmentState::Stopped);
}

TEST_F(AcquisitionDownloadFile, FullDiskFailsTheSegmentAndNeverCountsItDone)
{
    // A 1 MiB file system for a 3 MiB segment: the writes fail part-way.
    rsxtest::CSmallTmpfs disk(user_->Root() + "/small", 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
    std::string name = UniqueName("full") + ".run";
    std::string url = ServeFromNginx(name, RandomBytes(3 * 1024 * 1024));
    std::wstring target = Utf8ToWide(user_->Root() + "/small/" + name);
    CDownloadFile::SetAttemptTimeLimit(20);  // a stuck attempt must not hold the test for minutes
    CDownloadFile job(url, target);
    job.Setup(0, 3 * 1024 * 1024, 3 * 1024 * 1024);
    CJobWatch watch(job);
    ASSERT_TRUE(job.Start());
    ASSERT_TRUE(watch.WaitEnd());
    EXPECT_EQ(watch.Finished(), 0);
    EXPECT_EQ(watch.Errors(), std::vector<int>{23}) << "CURLE_WRITE_ERROR, once, after three attempts";
    EXPECT_FALSE(job.IsDone());
    EXPECT_EQ(job.GetLastWriteError(), ENOSPC);
    double percent = 0, speed = 0;
    uint32_t bytes = 0;
    job.GetProgress(percent, speed, bytes);
    EXPECT_EQ(static_cast<int64_t>(bytes), GetFileSize(job.GetPartPath())) << "only bytes that landed count";
    EXPECT_LT(bytes, 3u * 1024 * 1024);
}

// Something else put at a part file's name between two attempts is never written through: the next attempt
// removes it and starts the segment again from nothing, and nothing outside the Downloads folder changes.
TEST_F(AcquisitionDownloadFile, PartFileReplacedBetweenAttemptsIsRemovedNotWrittenThrough)
{
    struct _tagRow {
        const char* what;
        std::function<void(const std::string& part, const std::string& outside)> plant;
    };
    const _tagRow rows[] = {
        {"a link to a file outside", [](const std::string& part, const std::string& outside) {
             ASSERT_EQ(symlink(outside.c_str(), part.c_str()), 0);
         }},
        {"a FIFO", [](const std::string& part, const std::string&) { rsxtest::PlantFifo(part); }},
    };
    CDownloadFile::SetAttemptTimeLimit(2);
    for (const _tagRow& row : rows) {
        SCOPED_TRACE(row.what);
        std::string name = UniqueName("planted") + ".run";
        const uint32_t size = 300000;
        std::string outside = user_->Root() + "/" + name + ".outside";
        WriteFile(outside, "not the download's bytes");
        CDownloadFile job(FaultUrl("stall/300000/" + name), Target(name));
        job.Setup(0, size, size);
        CJobWatch watch(job);
        ASSERT_TRUE(job.Start());
        // The first attempt has stored some bytes and now waits on a silent server.
        std::string part = Part(Target(name), 0);
        while (GetFileSize(Utf8ToWide(part)) <= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(unlink(part.c_str()), 0);
        row.plant(part, outside);
        ASSERT_TRUE(watch.WaitEnd());
        EXPECT_EQ(watch.Finished(), 1);
        EXPECT_EQ(ReadFile(outside), "not the download's bytes");
        struct stat info {};
        ASSERT_EQ(lstat(part.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(Sha256(ReadFile(part)), Sha256(PatternBytes(0, size)));
        EXPECT_EQ(FaultRanges(name), (std::vector<std::string>{"bytes=0-299999", "bytes=0-299999"}));
    }
    CDownloadFile::SetAttemptTimeLimit(180);
}

// A server that asks for a pause (503 or 429 with Retry-After, in seconds or as a date) gets it: the next
// attempt comes after the pause and finds the file, where attempts 50 ms apart would use up all three tries.
TEST_F(AcquisitionDownloadFile, RetryAfterIsHonouredBeforeTheNextAttempt)
{
    for (const char* mode : {"pause503", "pause429", "pausedate"}) {
        SCOPED_TRACE(mode);
        std::string name;
        std::unique_ptr<CDownloadFile> job = FaultJob(mode, 5000, name);
        CJobWatch watch(*job);
        ASSERT_TRUE(job->Start());
        ASSERT_TRUE(watch.WaitEnd());
        EXPECT_EQ(watch.Finished(), 1);
        EXPECT_TRUE(watch.Errors().empty());
        EXPECT_EQ(Sha256(ReadFile(Part(Target(name), 0))), Sha256(PatternBytes(0, 5000)));
    }
}

// The pause for a server's Retry-After ends when the segment is stopped (the program ends), and a stopped
// pause counts no failure.
TEST_F(AcquisitionDownloadFile, StopEndsTheRetryAfterPause)
{
    std::string name;
    std::unique_ptr<CDownloadFile> job = FaultJob("pauselong", 5000, name);
    CJobWatch watch(*job);
    ASSERT_TRUE(job->Start());
    while (FaultRanges(name).empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The pause is 30 seconds; a stop that sat it out would still be waiting here (a guard, not a timing).
    auto stopped = std::async(std::launch::async, [&] { return job->Stop(); });
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(15)), std::future_status::ready);
    EXPECT_TRUE(stopped.get());
    EXPECT_EQ(FaultRanges(name).size(), 1u);
    EXPECT_TRUE(watch.Errors().empty());
    EXPECT_EQ(job->GetState(), SegmentState::Stopped);
}
