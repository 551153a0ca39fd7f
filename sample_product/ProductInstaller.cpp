// The sample product's installer: takes the silent-install parameter line of the setup's product driver
// (/progress=FILE /VERYSILENT /LOG=FILE /NORESTART /DIR=FOLDER /LANG=NAME /agreeImprove=0|1 /online), copies
// the program it carries into FOLDER, writes a record of the installation beside it and its log, registers the
// install location and reports its progress in percent on the first line of the progress file throughout.
#include "common/TextHelpers.h"
#include "install_context/InstallPublic.h"
#include "platform/Registry.h"
#include "sample_product/SampleDuration.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>

// The program file, built with the installer and carried inside it.
asm(".section .rodata.rsx_sample_payload,\"a\"\n"
    ".balign 16\n"
    ".global rsx_sample_payload_begin\n"
    "rsx_sample_payload_begin:\n"
    ".incbin \"" RSX_SAMPLE_PAYLOAD "\"\n"
    ".global rsx_sample_payload_end\n"
    "rsx_sample_payload_end:\n"
    ".previous\n");
extern "C" const char rsx_sample_payload_begin[];
extern "C" const char rsx_sample_payload_end[];

namespace fs = std::filesystem;

namespace {

// The program file's name, as the skin's "install_software_defaultexe_name" gives it.
constexpr const char* kProgramFile = "Brindlex Restorix";

// The program file being written, which SIGTERM (the setup ending us) removes before the installer ends; empty
// while none is being written.
char g_partial[4096];

void EndOnTerm(int sig)
{
    if (g_partial[0] != '\0')
        unlink(g_partial);
    _exit(128 + sig);
}

// Replaces the progress file whole, so a reader never sees half a number.
void WriteProgress(const std::string& path, int percent)
{
    std::string temp = path + ".writing";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << percent << "\n";
    }
    std::rename(temp.c_str(), path.c_str());
}

class CInstallLog {
public:
    explicit CInstallLog(const std::string& path) : out_(path, std::ios::trunc) {}
    void Line(const std::string& text)
    {
        out_ << text << "\n";
        out_.flush();
    }

private:
    std::ofstream out_;
};

// Writes the carried program into `folder` under a temporary name and renames it into place, so a program
// file that exists is always whole.
bool PlaceProgram(const fs::path& folder, std::string& error)
{
    fs::path target = folder / kProgramFile;
    fs::path temp = folder / (std::string(kProgramFile) + ".installing");
    if (temp.string().size() >= sizeof g_partial) {
        error = "the folder's name is too long: " + folder.string();
        return false;
    }
    // Set before the file exists, so that no moment leaves it behind unnoticed.
    sigset_t term, before;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, &before);
    std::strcpy(g_partial, temp.c_str());
    sigprocmask(SIG_SETMASK, &before, nullptr);
    std::error_code ec;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(rsx_sample_payload_begin, rsx_sample_payload_end - rsx_sample_payload_begin);
        out.close();
        if (!out) {
            // A full disk or a file size limit: what was written is no program, and must not stay.
            error = "cannot write " + temp.string();
            fs::remove(temp, ec);
            g_partial[0] = '\0';
            return false;
        }
    }
    fs::permissions(temp, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec, ec);
    fs::rename(temp, target, ec);
    if (ec) {
        error = "cannot put " + target.string() + " in place: " + ec.message();
        fs::remove(temp, ec);
    }
    sigprocmask(SIG_BLOCK, &term, &before);
    g_partial[0] = '\0';
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return !ec;
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGTERM, &EndOnTerm);
    std::map<std::string, std::string> switches;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        size_t eq = arg.find('=');
        switches[arg.substr(0, eq)] = eq == std::string::npos ? "" : arg.substr(eq + 1);
    }
    for (const char* required : {"/progress", "/LOG", "/DIR", "/LANG", "/agreeImprove"}) {
        if (!switches.count(required) || switches[required].empty()) {
            std::fprintf(stderr, "BrindlexRestorixSetup: missing %s=… (this installer is run by the setup program)\n",
                         required);
            return 2;
        }
    }
    const std::string progress = switches["/progress"];
    const fs::path folder = fs::path(switches["/DIR"]).lexically_normal();
    CInstallLog log(switches["/LOG"]);
    log.Line("Brindlex Restorix " + std::string(kSampleProductVersion) + " setup");
    for (int i = 1; i < argc; ++i)
        log.Line("arg " + std::to_string(i) + ": " + argv[i]);

    WriteProgress(progress, 0);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {
        log.Line("cannot create the folder " + folder.string());
        return 1;
    }
    // The work is small; it is spread over a few seconds so the setup's progress panel has something to show.
    const int steps = 50;
    const auto pause = std::chrono::milliseconds(SampleInstallMilliseconds(4000) / steps);
    std::string error;
    for (int step = 1; step < steps; ++step) {
        std::this_thread::sleep_for(pause);
        if (step == steps / 2) {
            if (!PlaceProgram(folder, error)) {
                log.Line(error);
                std::fprintf(stderr, "BrindlexRestorixSetup: %s\n", error.c_str());
                return 1;
            }
            log.Line("Installed " + (folder / kProgramFile).string());
        }
        WriteProgress(progress, step * 100 / steps);
    }

    std::error_code selfEc;
    fs::path self = fs::canonical("/proc/self/exe", selfEc);
    std::time_t now = std::time(nullptr);
    char when[64];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", std::gmtime(&now));
    {
        std::ofstream record(folder / kSampleInstallRecord, std::ios::trunc);
        record << "version=" << kSampleProductVersion << "\n"
               << "folder=" << folder.string() << "\n"
               << "installer=" << (selfEc ? std::string(argv[0]) : self.string()) << "\n"
               << "language=" << switches["/LANG"] << "\n"
               << "agreeImprove=" << switches["/agreeImprove"] << "\n"
               << "installed=" << when << "\n";
    }
    if (!CRegistry::SetString(HKEY_LOCAL_MACHINE, kUninstallKey, kInstallLocationValue,
                              Utf8ToWide(folder.string()))) {
        log.Line("cannot register the install location");
        return 1;
    }
    log.Line("Registered the install location " + folder.string());
    WriteProgress(progress, 100);
    return 0;
}
