#pragma once
// Helpers for tests: private temporary folders and environment, so no test touches the real user's files.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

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

} // namespace rsxtest
