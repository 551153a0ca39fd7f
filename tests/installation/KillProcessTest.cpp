#include "platform/KillProcess.h"
#include "platform/Process.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

// Starts `program` (a copy of sleep) for a long sleep.
int StartSleeper(const std::string& program)
{
    _tagProcessStart start;
    start.argv = {program, "600"};
    return StartProcess(start);
}

// Waits until one of the two children has ended; returns its index.
int WaitForOneEnded(int a, int b, int& code)
{
    for (;;) {
        if (TryWaitProcess(a, code))
            return 0;
        if (TryWaitProcess(b, code))
            return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST(KillProcess, TerminatesOnlyTheFirstOfTwoByExecutableName)
{
    rsxtest::CTempFolder folder;
    // Longer than the 15 characters of the kernel's process name, with a space, unique to this test run.
    std::string name = "Restorix Kill Probe " + std::to_string(getpid());
    std::string program = folder.Folder() + name;
    std::filesystem::copy_file("/bin/sleep", program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);

    int first = StartSleeper(program);
    int second = StartSleeper(program);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    // Both children must have exec'd before they carry the name: wait until /proc shows it.
    for (int pid : {first, second}) {
        for (;;) {
            std::error_code ec;
            auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
            if (!ec && target.filename() == name)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Case and a trailing ".exe" do not matter.
    std::wstring query(name.begin(), name.end());
    for (auto& c : query)
        c = static_cast<wchar_t>(std::towupper(c));
    EXPECT_TRUE(KillProcessByName(query + L".EXE"));

    int code = 0;
    int ended = WaitForOneEnded(first, second, code);
    EXPECT_EQ(code, 128 + SIGKILL);
    int survivor = ended == 0 ? second : first;
    int ignored = 0;
    EXPECT_FALSE(TryWaitProcess(survivor, ignored)) << "only the first match may be terminated";
    kill(survivor, SIGKILL);
    WaitProcess(survivor);

    EXPECT_FALSE(KillProcessByName(std::wstring(name.begin(), name.end())));
}

TEST(KillProcess, NoMatchIsFalse)
{
    EXPECT_FALSE(KillProcessByName(L"no such program 7f3e9c.exe"));
    EXPECT_FALSE(KillProcessByName(L""));
}

} // namespace
