#pragma once
// Helpers for tests: private temporary folders and environment, so no test touches the real user's files.
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <spawn.h>
#include <sys/mount.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace rsxtest {

// A fresh folder below the system's temporary folder, removed with everything in it at destruction.
class CTempFolder {
public:
    explicit CTempFolder(const std::string& prefix = "rsx-test")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~CTempFolder()
    {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;
    const std::string& Path() const { return path_; }
    // Path with a trailing "/".
    std::string Folder() const { return path_ + "/"; }
    std::wstring WFolder() const { return std::wstring(path_.begin(), path_.end()) + L"/"; }

private:
    std::string path_;
};

// A small tmpfs mounted on a folder (made when missing), for running out of space or for a read-only folder; unmounted at destruction. Mounting needs
// the right to mount (root): when it is refused, Mounted() is false and the test skips.
class CSmallTmpfs {
public:
    CSmallTmpfs(const std::string& folder, size_t kibibytes, bool readOnly = false)
    {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::string options = "size=" + std::to_string(kibibytes) + "k,mode=0755";
        unsigned long flags = MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
        if (!ec && ::mount("tmpfs", folder.c_str(), "tmpfs", flags, options.c_str()) == 0)
            folder_ = folder;
    }
    ~CSmallTmpfs()
    {
        if (!folder_.empty())
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    CSmallTmpfs(const CSmallTmpfs&) = delete;
    CSmallTmpfs& operator=(const CSmallTmpfs&) = delete;
    bool Mounted() const { return !folder_.empty(); }

private:
    std::string folder_;
};

// Sets environment variables for its lifetime and restores the previous values afterwards.
class CScopedEnv {
public:
    CScopedEnv() = default;
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;
    ~CScopedEnv()
    {
        for (auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    void Set(const std::string& name, const std::optional<std::string>& value)
    {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// Points HOME, the XDG folders (config home, config dirs, runtime) and TMPDIR at a private temporary
// folder for its lifetime, so the registry store, the Downloads folder and named objects stay inside it.
class CIsolatedUser {
public:
    CIsolatedUser()
    {
        for (const char* sub : {"home", "home/.config", "etc-xdg", "run", "tmp"})
            std::filesystem::create_directories(root_.Folder() + sub);
        std::filesystem::permissions(root_.Folder() + "run", std::filesystem::perms::owner_all);
        env_.Set("HOME", root_.Folder() + "home");
        env_.Set("XDG_CONFIG_HOME", root_.Folder() + "home/.config");
        env_.Set("XDG_CONFIG_DIRS", root_.Folder() + "etc-xdg");
        env_.Set("XDG_RUNTIME_DIR", root_.Folder() + "run");
        env_.Set("TMPDIR", root_.Folder() + "tmp");
        // The private user's session bus, where a test may start one; never the desktop's.
        env_.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root_.Folder() + "run/bus");
    }
    std::string Root() const { return root_.Path(); }
    std::string Home() const { return root_.Folder() + "home"; }
    CScopedEnv& Env() { return env_; }

private:
    CTempFolder root_{"rsx-user"};
    CScopedEnv env_;
};

// The source tree and the build tree, from the environment CTest gives every test.
inline std::string SourceDir()
{
    const char* v = std::getenv("RSX_SOURCE_DIR");
    return v ? v : ".";
}
inline std::string BinaryDir()
{
    const char* v = std::getenv("RSX_BINARY_DIR");
    return v ? v : ".";
}

// The whole file as bytes; empty when it cannot be read.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file's contents with `bytes`.
inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A shell script at `path` (missing folders created) that runs `body`, executable by its owner only.
inline void WriteScript(const std::string& path, const std::string& body)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// What a program run by RunProgram printed and how it ended.
struct ProgramRun {
    int exitCode = -1;  // 128 + the signal when a signal ended it; -1 when it could not be started
    std::string out;
    std::string err;
};

// Starts the program `argv[0]` with the argument vector (never through a shell), standard input from
// /dev/null and its output into the files `outPath` and `errPath`; returns its process id, -1 when it could
// not be started. The caller waits for it.
inline pid_t SpawnProgram(const std::vector<std::string>& argv, const std::string& outPath, const std::string& errPath)
{
    if (argv.empty())
        return -1;
    std::vector<std::string> args = argv;
    std::vector<char*> raw;
    for (auto& a : args)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Runs the program as SpawnProgram starts it and waits for it.
inline ProgramRun RunProgram(const std::vector<std::string>& argv)
{
    ProgramRun run;
    CTempFolder capture{"rsx-run-out"};
    std::string outPath = capture.Folder() + "out", errPath = capture.Folder() + "err";
    pid_t pid = SpawnProgram(argv, outPath, errPath);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    return run;
}

// restorix-tool in the build tree.
inline std::string ToolPath() { return BinaryDir() + "/bin/restorix-tool"; }

// Runs restorix-tool with `args`.
inline ProgramRun RunTool(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{ToolPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv);
}

} // namespace rsxtest
