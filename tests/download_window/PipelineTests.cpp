// Whole runs without windows: manifest, cache rule, segment jobs, merge, time stamps and the installation
// thread, driven through the download session with a stand-in installer driver.
#include "acquisition/DownloadTotals.h"
#include "acquisition/FStream.h"
#include "acquisition/Manifest.h"
#include "acquisition/MsgManager.h"
#include "install_context/InstallPublic.h"
#include "common/FileHelpers.h"
#include "common/TextHelpers.h"
#include "download_window/DownloadSession.h"
#include "installation/OLInteract.h"
#include "platform/FolderLock.h"
#include "tests/acquisition/ServerFixture.h"
#include "tests/installation/StandInDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

using namespace acqtest;

namespace {

// What the window would have been posted, in order.
class CRecordingView : public IDownloadView {
public:
    void PostDownloadInfo() override { Add("info"); }
    void PostStep(int step) override { Add("step" + std::to_string(step)); }
    void PostDownloadFailed(int step) override { Add("failed" + std::to_string(step)); }
    void PostPrepareInstall() override { Add("prepare"); }
    void PostRestartCarousel() override { Add("carousel"); }

    // Waits until `event` was posted (with a guard against a hang).
    bool WaitFor(const std::string& event)
    {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, std::chrono::seconds(120),
                            [&] { return std::find(events_.begin(), events_.end(), event) != events_.end(); });
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> g(m_);
        return events_.size();
    }
    // The events other than progress records.
    std::vector<std::string> Steps()
    {
        std::lock_guard<std::mutex> g(m_);
        std::vector<std::string> out;
        for (const auto& e : events_) {
            if (e != "info")
                out.push_back(e);
        }
        return out;
    }

private:
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> g(m_);
        events_.push_back(event);
        cv_.notify_all();
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::string> events_;
};

// The installers the stand-in driver was asked to run, in order.
std::mutex gRunLock;
std::vector<std::wstring> gRuns;

// The stand-in's installation: notes the installer and writes the program file.
bool InstallNotingTheRun(CInstallPublic& context, const std::wstring& installerPath)
{
    {
        std::lock_guard<std::mutex> g(gRunLock);
        gRuns.push_back(installerPath);
    }
    std::ofstream(WideToUtf8(context.GetInstallDir() + context.GetDefaultExeName())) << "installed";
    return true;
}

class AcquisitionPipeline : public CServerTest {
protected:
    void SetUp() override
    {
        CServerTest::SetUp();
        if (IsSkipped())
            return;
        drivers_.Register(L"CTestOLInteract",
                          StandInDriverCreator(
                              [this](const std::wstring& installer) { return InstallNotingTheRun(context_, installer); },
                              {100.0}));
        context_.SetConfigExtra(L"exe", L"CTestOLInteract");
        context_.SetInstallDir(Utf8ToWide(user_->Root()) + L"/opt");
        context_.SetDefaultExeName(L"/restorix");
        std::filesystem::create_directories(user_->Root() + "/opt");
        std::lock_guard<std::mutex> g(gRunLock);
        gRuns.clear();
    }

    void TearDown() override
    {
        EndPipeline();
        CServerTest::TearDown();
    }

    // The test's controller, made with a merger of its own on first use after EndPipeline.
    CMsgManager& Controller()
    {
        if (!controller_) {
            merger_ = std::make_unique<CFStream>();
            controller_ = std::make_unique<CMsgManager>(context_, drivers_, *merger_);
        }
        return *controller_;
    }
    // Ends the run as the program's exit does: the controller first (it stops the jobs and waits for a merge
    // under way, whose result calls back into it), then the merger.
    void EndPipeline()
    {
        controller_.reset();
        merger_.reset();
    }
    // A session on the test's controller, settings and context.
    CDownloadSession Session(IDownloadView& view)
    {
        return CDownloadSession(view, Controller(), settings_, context_, DownloadTotals());
    }

    std::vector<std::wstring> Runs()
    {
        std::lock_guard<std::mutex> g(gRunLock);
        return gRuns;
    }

    // One run as a fresh process would do it: the manifest at `manifestUrl` through the session's controller,
    // which is then ended with its merger (the next session gets new ones).
    std::vector<std::string> RunOnce(const std::string& manifestUrl, const std::string& endEvent,
                                     CRecordingView& view, CDownloadSession& session)
    {
        Controller().FetchManifest(manifestUrl, [&](const ManifestMap& map) { return session.OnManifest(map); });
        EXPECT_TRUE(view.WaitFor(endEvent));
        EndPipeline();
        return view.Steps();
    }

    size_t Gets(const std::string& name)
    {
        size_t n = 0;
        for (const auto& line : AccessLog(name))
            n += line.rfind("GET ", 0) == 0;
        return n;
    }

    OLInteractFactory drivers_{context_};
    std::unique_ptr<CFStream> merger_;
    std::unique_ptr<CMsgManager> controller_;
};

} // namespace

TEST_F(AcquisitionPipeline, FirstRunDownloadsLaterRunsUseTheCacheUntilAFileChanges)
{
    std::string a = UniqueName("alpha") + ".run", b = UniqueName("beta") + ".run";
    std::string aBytes = RandomBytes(2 * 1024 * 1024 + 5), bBytes = RandomBytes(300001);
    std::string aUrl = ServeFromNginx(a, aBytes, 1711111111), bUrl = ServeFromNginx(b, bBytes, 1722222222);
    std::string manifest = UniqueName("m") + ".ini";
    std::string manifestUrl =
        ServeFromNginx(manifest, "[setup]\r\nurl=" + bUrl + "," + aUrl + "\r\noffline=https://www.brindlex.example/full.zip");
    std::string aPath = WideToUtf8(DownloadsDir()) + a, bPath = WideToUtf8(DownloadsDir()) + b;

    {
        CRecordingView view;
        CDownloadSession session = Session(view);
        auto steps = RunOnce(manifestUrl, "step2", view, session);
        EXPECT_EQ(steps, (std::vector<std::string>{"carousel", "step4", "step1", "step2"}));
        EXPECT_EQ(FileSha256(aPath), Sha256(aBytes));
        EXPECT_EQ(FileSha256(bPath), Sha256(bBytes));
        EXPECT_EQ(GetFileWriteTime(Utf8ToWide(aPath)), 1711111111);
        EXPECT_EQ(GetFileWriteTime(Utf8ToWide(bPath)), 1722222222);
        EXPECT_FALSE(IsExistingFile(Utf8ToWide(aPath + "_0")));
        EXPECT_EQ(context_.GetOfflineLink(), L"https://www.brindlex.example/full.zip");
        EXPECT_EQ(Runs(), (std::vector<std::wstring>{Utf8ToWide(aPath), Utf8ToWide(bPath)}));
        _tagDownloadInfo last = session.GetLatestInfo();
        EXPECT_EQ(last.kind, INFO_KIND_INSTALL);
        EXPECT_EQ(last.statusText, L" ");
        EXPECT_EQ(Gets(a), 1u);
        EXPECT_EQ(Gets(b), 1u);
    }
    {
        CRecordingView view;
        CDownloadSession session = Session(view);
        auto steps = RunOnce(manifestUrl, "step2", view, session);
        EXPECT_EQ(steps, (std::vector<std::string>{"prepare", "carousel", "step2"}));
        EXPECT_EQ(Gets(a), 1u);
        EXPECT_EQ(Gets(b), 1u);
        EXPECT_TRUE(session.GetDownloadJobs().empty());
    }
    {
        std::filesystem::resize_file(aPath, aBytes.size() - 1);  // truncated
        std::fstream damaged(bPath, std::ios::in | std::ios::out | std::ios::binary);
        damaged.seekp(10);
        damaged.put('\x5a');  // tampered: the write moves its time stamp
        damaged.close();
        CRecordingView view;
        CDownloadSession session = Session(view);
        RunOnce(manifestUrl, "step2", view, session);
        EXPECT_EQ(Gets(a), 2u);
        EXPECT_EQ(Gets(b), 2u);
        EXPECT_EQ(FileSha256(aPath), Sha256(aBytes));
        EXPECT_EQ(FileSha256(bPath), Sha256(bBytes));
    }
}

TEST_F(AcquisitionPipeline, EntryWithoutSizeRejectsTheWholeManifest)
{
    std::string good = UniqueName("a-good") + ".run";
    std::string goodUrl = ServeFromNginx(good, RandomBytes(1000));
    const std::string unusable[] = {
        WrongHostUrl("ok/100/z-unverified.run"),  // the probe fails: no size
        FaultUrl("ok/5000000000/z-huge.run"),      // 4 GiB or more: no size either
        NginxUrl("z-dir/"),                        // no file name
        NginxUrl("z-dir/.."),                      // a name outside the Downloads folder
        ServeFromNginx("z-other/" + good, RandomBytes(2000)),  // the same file name as the good one
        ServeFromNginx(good + "_0", RandomBytes(3000)),         // the good one's part file
    };
    for (const auto& bad : unusable) {
        SCOPED_TRACE(bad);
        std::string manifestUrl = ServeFromNginx(UniqueName("m") + ".ini", "url=" + goodUrl + "," + bad);
        CRecordingView view;
        CDownloadSession session = Session(view);
        Controller().FetchManifest(manifestUrl, [&](const ManifestMap& map) { return session.OnManifest(map); });
        ASSERT_TRUE(view.WaitFor("failed0"));
        EXPECT_EQ(Controller().GetStage(), STAGE_IDLE);
        EndPipeline();
        EXPECT_EQ(view.Steps(), std::vector<std::string>{"failed0"});
        EXPECT_TRUE(session.GetDownloadJobs().empty());
        EXPECT_TRUE(session.GetManifestUrl().empty());
        EXPECT_EQ(DownloadTotals().totalBytes.load(), 0u);
        EXPECT_EQ(DownloadTotals().fileCount.load(), 0);
        EXPECT_EQ(Gets(good), 0u);
        EXPECT_TRUE(Runs().empty());
    }
}

TEST_F(AcquisitionPipeline, SecondRunInTheSameDownloadsFolderFailsAndTouchesNothing)
{
    std::string name = UniqueName("held") + ".run";
    std::string manifestUrl = ServeFromNginx(UniqueName("m") + ".ini", "url=" + ServeFromNginx(name, RandomBytes(5000)));
    std::filesystem::create_directories(WideToUtf8(DownloadsDir()));
    CFolderLock firstRun;
    ASSERT_EQ(firstRun.TryLock(WideToUtf8(DownloadsDir()) + ".restorix-setup.lock"), FOLDER_LOCK_HELD);
    {
        CRecordingView view;
        CDownloadSession session = Session(view);
        EXPECT_EQ(RunOnce(manifestUrl, "failed0", view, session), std::vector<std::string>{"failed0"});
        EXPECT_EQ(session.GetDownloadsLockRefusal(), FOLDER_LOCK_BUSY);
        EXPECT_TRUE(session.GetDownloadJobs().empty());
        EXPECT_EQ(Gets(name), 0u);
    }
    firstRun.Unlock();
    CRecordingView view;
    CDownloadSession session = Session(view);
    RunOnce(manifestUrl, "step2", view, session);
    EXPECT_EQ(session.GetDownloadsLockRefusal(), FOLDER_LOCK_HELD);
    EXPECT_EQ(Gets(name), 1u);
}

// The files' probes are under way together: the first one in map order is answered only once the server has a
// second probe of the same name (one at a time, it would get 404 and size 0). Their results still count in map
// order, so the later address's time is the one stored although its answer came first; a failing probe gives
// its entry size 0 and leaves the others alone.
TEST_F(AcquisitionPipeline, ProbesRunTogetherAndCountInManifestOrder)
{
    std::string twin = UniqueName("twin") + ".run";
    std::string early = FaultUrl("headlate/4096/" + twin), late = FaultUrl("ok/5000/" + twin);
    std::string missing = FaultUrl(UniqueName("missing") + ".run");
    std::string other = UniqueName("other") + ".run";
    std::string otherUrl = ServeFromNginx(other, std::string(7000, 'o'), 1712345678);
    ASSERT_LT(early, late);
    std::string manifestUrl =
        ServeFromNginx(UniqueName("m") + ".ini", "url=" + late + "," + missing + "," + otherUrl + "," + early);
    std::promise<ManifestMap> delivered;
    Controller().FetchManifest(manifestUrl, [&](const ManifestMap& map) {
        delivered.set_value(map);
        return true;
    });
    std::future<ManifestMap> result = delivered.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    ManifestMap map = result.get();
    EndPipeline();
    EXPECT_EQ(map, (ManifestMap{{early, 4096u}, {late, 5000u}, {missing, 0u}, {otherUrl, 7000u}}));
    EXPECT_EQ(context_.GetRemoteFileTime(twin), 1700000000);
    EXPECT_EQ(context_.GetRemoteFileTime(other), 1712345678);
}

TEST_F(AcquisitionPipeline, EmptyOrUnreachableManifestFailsOnce)
{
    CRecordingView view;
    CDownloadSession session = Session(view);
    Controller().FetchManifest(WrongHostUrl("slowmanifest/0/none.ini"),
                               [&](const ManifestMap& map) { return session.OnManifest(map); });
    ASSERT_TRUE(view.WaitFor("failed0"));
    EndPipeline();
    EXPECT_EQ(view.Steps(), std::vector<std::string>{"failed0"});
}

TEST_F(AcquisitionPipeline, JobThatGivesUpFailsTheRunAndStopsTheOthers)
{
    std::string good = UniqueName("good") + ".run";
    std::string goodUrl = FaultUrl("stall/400000/" + good);  // stays busy while the other job fails
    std::string busy = UniqueName("busy") + ".run";
    std::string manifestUrl =
        ServeFromNginx(UniqueName("m") + ".ini", "url=" + goodUrl + "," + FaultUrl("error503/5000/" + busy));
    CRecordingView view;
    CDownloadSession session = Session(view);
    Controller().FetchManifest(manifestUrl, [&](const ManifestMap& map) { return session.OnManifest(map); });
    ASSERT_TRUE(view.WaitFor("failed1"));
    EXPECT_EQ(Controller().GetStage(), STAGE_DOWNLOADING);
    Controller().StopAllDownloads();
    Controller().StopAllDownloads();  // waits for the first walk
    for (const auto& job : session.GetDownloadJobs())
        EXPECT_FALSE(job->IsWorkerAlive());
    EXPECT_FALSE(session.GetManifestUrl().empty());
    session.EndRun();
    EndPipeline();
    auto steps = view.Steps();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "failed1"), 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "step4"), 0);
    EXPECT_TRUE(Runs().empty());
}

TEST_F(AcquisitionPipeline, ManifestThatArrivesAfterItsRunWasAbandonedStartsNothing)
{
    std::string folder = Servers().state + "/logs/manifests/";
    std::string file = UniqueName("late") + ".run";
    std::string slowName = UniqueName("slow") + ".ini", fastName = UniqueName("fast") + ".ini";
    WriteFile(folder + slowName, "url=" + FaultUrl("ok/1000/" + file));
    WriteFile(folder + fastName, "url=" + FaultUrl("ok/2000/" + file));

    // Closed while the manifest was still on its way.
    int calls = 0;
    Controller().FetchManifest(FaultUrl("slowmanifest/800/" + slowName), [&](const ManifestMap&) {
        ++calls;
        return true;
    });
    Controller().AbandonManifest();
    EndPipeline();  // joins the manifest thread
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(FaultLog(slowName).size(), 1u);

    // Overtaken by a newer fetch: only the newer result arrives.
    std::vector<ManifestMap> delivered;
    std::mutex lock;
    std::condition_variable arrived;
    auto collect = [&](const ManifestMap& map) {
        std::lock_guard<std::mutex> g(lock);
        delivered.push_back(map);
        arrived.notify_all();
        return true;
    };
    auto slowStart = std::chrono::steady_clock::now();
    Controller().FetchManifest(FaultUrl("slowmanifest/800/" + slowName), collect);
    Controller().FetchManifest(FaultUrl("slowmanifest/0/" + fastName), collect);
    {
        std::unique_lock<std::mutex> g(lock);
        ASSERT_TRUE(arrived.wait_for(g, std::chrono::seconds(60), [&] { return !delivered.empty(); }));
    }
    // The slow fetch has ended by its 3-second limit at the latest; its result must have been dropped.
    std::this_thread::sleep_until(slowStart + std::chrono::seconds(4));
    EndPipeline();
    ASSERT_EQ(delivered.size(), 1u);
    ASSERT_EQ(delivered[0].size(), 1u);
    EXPECT_EQ(delivered[0].begin()->second, 2000u);
}

TEST_F(AcquisitionPipeline, DestroyedSessionHearsNothingMoreWhileTheControllerSignals)
{
    CRecordingView view;
    auto session = std::make_unique<CDownloadSession>(view, Controller(), settings_, context_, DownloadTotals());
    session->StartPipeline(false);  // nothing planned: only the slots are connected and the report loop runs
    CMsgManager* controller = &Controller();
    std::atomic<bool> sessionGone{false};
    std::atomic<int> emittedAfter{0};
    std::thread emitter([&] {
        while (emittedAfter < 2000) {
            controller->OnInstallProgress(L"", 50.0);
            controller->OnJobError(7);
            if (sessionGone)
                ++emittedAfter;
        }
    });
    ASSERT_TRUE(view.WaitFor("failed1"));
    session.reset();  // while the emitter is inside the signals
    size_t postsAtDestruction = view.Count();
    sessionGone = true;
    emitter.join();
    EXPECT_EQ(view.Count(), postsAtDestruction);
    EndPipeline();
}

TEST_F(AcquisitionPipeline, ControllerDestroyedWhileItsManifestIsDeliveredStillEnds)
{
    std::string file = UniqueName("exit") + ".run";
    std::string fileUrl = ServeFromNginx(file, RandomBytes(3000000));
    std::string manifestName = UniqueName("exit") + ".ini";
    WriteFile(Servers().state + "/logs/manifests/" + manifestName, "url=" + fileUrl);
    CRecordingView view;
    CDownloadSession session = Session(view);
    std::atomic<bool> tearingDown{false};
    std::promise<void> delivering;
    // The window closed while the manifest was on its way: the exit's teardown starts while the result is
    // being handed over, and the hand-over goes on into the controller under destruction.
    Controller().FetchManifest(FaultUrl("slowmanifest/300/" + manifestName), [&](const ManifestMap& map) {
        delivering.set_value();
        while (!tearingDown)
            std::this_thread::yield();
        return session.OnManifest(map);
    });
    std::future<void> delivered = delivering.get_future();
    ASSERT_EQ(delivered.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    std::promise<void> destroyed;
    std::thread teardown([&] {
        tearingDown = true;
        EndPipeline();
        destroyed.set_value();
    });
    if (destroyed.get_future().wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        std::fprintf(stderr, "the teardown hangs\n");
        std::abort();
    }
    teardown.join();
    for (const auto& job : session.GetDownloadJobs())
        EXPECT_FALSE(job->IsWorkerAlive());
    EXPECT_TRUE(Runs().empty());
}

namespace {

// Waits until `done` holds (with a guard against a hang); polls, as the things it watches send no notice.
template <typename F> bool WaitUntil(F done)
{
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The most GETs of `group` that the fault server had under way at once (0 before the first).
int GaugePeak(const std::string& group)
{
    std::string text = ReadFile(Servers().state + "/logs/gauge-" + group);
    return text.empty() ? 0 : std::atoi(text.c_str());
}

} // namespace

TEST_F(AcquisitionPipeline, ManyFilesTransferAtMostTheLimitAtOnceAndAllArrive)
{
    const std::string group = UniqueName("many");
    const int files = 24;
    const uint64_t size = 3000 + 7;
    std::string list;
    for (int i = 0; i < files; ++i)
        list += (i ? "," : "") + FaultUrl("gauge/" + std::to_string(size) + "/" + group + "/f" + std::to_string(i) + ".run");
    std::string manifestUrl = ServeFromNginx(UniqueName("m") + ".ini", "url=" + list);
    CRecordingView view;
    CDownloadSession session = Session(view);
    const size_t limit = Controller().GetTransferLimit();
    auto steps = RunOnce(manifestUrl, "step2", view, session);
    EXPECT_EQ(steps, (std::vector<std::string>{"carousel", "step4", "step1", "step2"}));
    EXPECT_EQ(limit, 8u);
    int peak = GaugePeak(group);
    EXPECT_GE(peak, 1);
    EXPECT_LE(peak, static_cast<int>(limit));
    EXPECT_EQ(session.GetDownloadJobs().size(), static_cast<size_t>(files));
    const std::string expected = Sha256(PatternBytes(0, size));
    for (int i = 0; i < files; ++i)
        EXPECT_EQ(FileSha256(WideToUtf8(DownloadsDir()) + "f" + std::to_string(i) + ".run"), expected) << i;
    EXPECT_EQ(Runs().size(), static_cast<size_t>(files));
}

TEST_F(AcquisitionPipeline, CancelWhileJobsWaitStartsNoneOfThemAndRetryRestartsAll)
{
    // One transfer at a time: the crawling file holds the place while the other two wait for it.
    std::string slow = UniqueName("crawling") + ".run";
    std::string first = UniqueName("waiting-a") + ".run", second = UniqueName("waiting-b") + ".run";
    std::string manifestUrl = ServeFromNginx(
        UniqueName("m") + ".ini", "url=" + FaultUrl("crawl/60000/" + slow) + "," + FaultUrl("ok/5000/" + first) +
                                      "," + FaultUrl("ok/6000/" + second));
    CMsgManager* controller = &Controller();
    controller->SetTransferLimit(1);
    CRecordingView view;
    CDownloadSession session = Session(view);
    controller->FetchManifest(manifestUrl, [&](const ManifestMap& map) { return session.OnManifest(map); });
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& line : FaultLog(slow))
            if (line.rfind("GET ", 0) == 0)
                return true;
        return false;
    }));
    EXPECT_EQ(controller->RunningTransfers(), 1u);
    EXPECT_EQ(controller->WaitingTransfers(), 2u);

    controller->StopAllDownloads();
    // The waiting jobs were dropped at the call; the walk gives the stopped job's place back last.
    EXPECT_EQ(controller->WaitingTransfers(), 0u);
    ASSERT_TRUE(WaitUntil([&] { return controller->RunningTransfers() == 0; }));
    std::vector<std::shared_ptr<CDownloadFile>> jobs = session.GetDownloadJobs();
    ASSERT_EQ(jobs.size(), 3u);
    for (const auto& job : jobs)
        EXPECT_FALSE(job->IsWorkerAlive());
    // The manifest's size probe is the only request the waiting files saw.
    for (const std::string& name : {first, second}) {
        std::vector<std::string> requests = FaultLog(name);
        ASSERT_EQ(requests.size(), 1u) << name;
        EXPECT_EQ(requests[0].rfind("HEAD ", 0), 0u) << requests[0];
    }
    EXPECT_EQ(jobs[1]->GetState(), SegmentState::Idle);
    EXPECT_EQ(jobs[2]->GetState(), SegmentState::Idle);
    // Waiting jobs add nothing to the report; the crawling one holds a third of its file at most.
    _tagDownloadInfo report = controller->BuildProgressReport();
    EXPECT_LT(report.percent, 100.0 / 3 / 3 + 1);

    // The retry starts every job again, the stopped one resuming from its part file.
    controller->RestartAllDownloads();
    ASSERT_TRUE(view.WaitFor("step2")) << [&] {
        std::string states;
        for (const auto& job : jobs)
            states += std::to_string(static_cast<int>(job->GetState())) + (job->IsWorkerAlive() ? "+ " : "- ");
        for (const auto& step : view.Steps())
            states += step + " ";
        return states + "running " + std::to_string(controller->RunningTransfers()) + " waiting " +
               std::to_string(controller->WaitingTransfers());
    }();
    EndPipeline();
    const std::string downloads = WideToUtf8(DownloadsDir());
    EXPECT_EQ(FileSha256(downloads + slow), Sha256(PatternBytes(0, 60000)));
    EXPECT_EQ(FileSha256(downloads + first), Sha256(PatternBytes(0, 5000)));
    EXPECT_EQ(FileSha256(downloads + second), Sha256(PatternBytes(0, 6000)));
    EXPECT_EQ(Runs().size(), 3u);
    auto steps = view.Steps();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "step4"), 1);
}
