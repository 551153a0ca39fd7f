/*
 * Connects the acquisition tests to HTTPS servers on the local host that are started outside this
 * code. The ports are read once per process from servers.env in a state folder, and the addresses,
 * document root, certificate bundle and log paths are all derived from that result. A test usually
 * takes a name from UniqueName, puts a file behind it with ServeFromNginx, runs a transfer and
 * then picks its own requests out of a log by that name. CServerTest::SetUp has to run first, as
 * it skips the test when no servers are known and sets the bundle that even AccessLog needs for
 * its own request.
 */
#include "tests/acquisition/ServerFixture.h"

#include "acquisition/DownloadFile.h"
#include "acquisition/DownloadSettings.h"
#include "acquisition/DownloadTotals.h"
#include "acquisition/FStream.h"
#include "acquisition/Manifest.h"
#include "acquisition/MsgManager.h"
#include "install_context/InstallPublic.h"
#include "common/FileHelpers.h"
#include "common/TextHelpers.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace acqtest {

namespace {

_tagServers LoadServers()
{
    _tagServers servers;
    // The folder the CTest fixture's start script filled; the environment may name another.
    const char* state = std::getenv("RSX_ACQ_SERVERS");
    if (!state)
        state = RSX_ACQ_STATE_DIR;
    std::ifstream env(std::string(state) + "/servers.env");
    std::string line;
    while (std::getline(env, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        // atoi gives 0 for text that is no number, and a port of 0 counts as not set.
        int value = std::atoi(line.c_str() + eq + 1);
        if (key == "NGINX_PORT")
            servers.nginxPort = value;
        else if (key == "FAULT_PORT")
            servers.faultPort = value;
        else if (key == "WRONGHOST_PORT")
            servers.wrongHostPort = value;
        else if (key == "PLAIN_PORT")
            servers.plainPort = value;
    }
    // The folder is filled in only when both main ports are known. An empty state is therefore the
    // sign for "no servers" that SetUp looks at.
    if (servers.nginxPort && servers.faultPort)
        servers.state = state;
    return servers;
}

// Matches the needle anywhere in a line. A log that cannot be opened gives an empty list, the same
// as one without a match.
std::vector<std::string> LinesWith(const std::string& path, const std::string& needle)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find(needle) != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

const std::string& Pattern()
{
    static const std::string pattern = [] {
        // Values run from 0 to 250, beginning 7, 138, 18, and repeat every 251 bytes, which is not
        // a power of two, so neighbouring blocks of a common buffer size do not look alike.
        std::string p(65521, '\0');
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = static_cast<char>((i * 131 + 7) % 251);
        return p;
    }();
    return pattern;
}

} // namespace

const _tagServers& Servers()
{
    static const _tagServers servers = LoadServers();
    return servers;
}

std::string NginxUrl(const std::string& path)
{
    return "https://127.0.0.1:" + std::to_string(Servers().nginxPort) + "/" + path;
}
std::string FaultUrl(const std::string& path)
{
    return "https://127.0.0.1:" + std::to_string(Servers().faultPort) + "/" + path;
}
std::string WrongHostUrl(const std::string& path)
{
    return "https://127.0.0.1:" + std::to_string(Servers().wrongHostPort) + "/" + path;
}
std::string CaBundle() { return Servers().state + "/certs/ca.pem"; }
std::string DocRoot() { return Servers().state + "/www/"; }

// `first` is an offset into the endless pattern, so the expected bytes of any range can be made
// without those before it: PatternBytes(65520, 2) gives the table's last byte and then its first.
std::string PatternBytes(uint64_t first, uint64_t count)
{
    const std::string& p = Pattern();
    std::string out;
    out.reserve(count);
    for (uint64_t i = first; i < first + count; ++i)
        out.push_back(p[i % p.size()]);
    return out;
}

std::string RandomBytes(size_t count)
{
    std::string bytes(count, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count));
    return bytes;
}

std::string Sha256(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    // Writes two lower-case digits per byte, the high half first: 0xa7 becomes "a7", and the 32
    // bytes of a digest become 64 characters.
    for (unsigned i = 0; i < length; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

std::string FileSha256(const std::string& path) { return Sha256(ReadFile(path)); }

// The file is written and stamped under a temporary name in the same folder and only then renamed,
// so a request sees either the old file or the new one whole, with its final time. Missing folders
// are made first, so `name` may contain slashes.
std::string ServeFromNginx(const std::string& name, const std::string& bytes, int64_t mtime)
{
    std::string path = DocRoot() + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::string temp = path + ".tmp";
    WriteFile(temp, bytes);
    SetFileWriteTime(Utf8ToWide(temp), mtime);
    std::filesystem::rename(temp, path);
    return NginxUrl(name);
}

std::vector<std::string> AccessLog(const std::string& needle)
{
    // nginx logs a request only after its last byte went out, so a client can read the log before the entry
    // is there. Its one worker finishes requests in order: once a later request is logged, every earlier one is.
    std::string sentinel = UniqueName("log-sync");
    FetchText(ServeFromNginx(sentinel, "sync"));
    std::string log = Servers().state + "/logs/access.log";
    // Waits at most 500 times 10 ms, about 5 seconds. After that the matching lines are returned
    // as they stand, and the test's own checks decide.
    for (int i = 0; i < 500 && LinesWith(log, sentinel).empty(); ++i)
        usleep(10 * 1000);
    return LinesWith(log, needle);
}

// Reads the log as it stands, without the synchronising request that AccessLog sends.
std::vector<std::string> FaultLog(const std::string& needle)
{
    return LinesWith(Servers().state + "/logs/fault-requests.log", needle);
}

std::vector<std::string> PlainLog(const std::string& needle)
{
    return LinesWith(Servers().state + "/logs/plain-requests.log", needle);
}

std::string UniqueName(const std::string& stem)
{
    // The process id keeps apart test programs that run at the same time on one set of servers;
    // the atomic counter does so for names and threads within a process.
    static std::atomic<int> counter{0};
    return stem + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

void CServerTest::SetUp()
{
    if (Servers().state.empty())
        GTEST_SKIP() << "the HTTPS test servers are not running (run through ctest)";
    // The static makes the global curl set-up run once per process, however many tests call SetUp.
    static bool curlReady = [] { return curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK; }();
    ASSERT_TRUE(curlReady);
    user_ = std::make_unique<rsxtest::CIsolatedUser>();
    settings_.SetCaBundle(CaBundle());
    CDownloadFile::SetAttemptTimeLimit(180);
    // The totals are shared by the whole process, so what an earlier test added has to be cleared
    // before this one counts.
    DownloadTotals().totalBytes = 0;
    DownloadTotals().fileCount = 0;
    DownloadTotals().fileWeight = 1.0f;
}

void CServerTest::TearDown()
{
    // Also runs after a skipped SetUp, when no user was made; resetting an empty pointer does
    // nothing.
    user_.reset();
}

std::wstring CServerTest::DownloadsDir() const { return GetDownloadsDir(); }

} // namespace acqtest
