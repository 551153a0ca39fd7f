// Joining part files: our merger against `cat` of the same parts, in rotated order round by round.
// Every run gets its own fresh copies of the parts (made, and written back, outside the timed region), and
// every output is checked for its size and its SHA-256 before the next run. Both ways end in the same state:
// the target holds the file and the parts are gone (the merger deletes them itself; after `cat` they are
// unlinked inside the timed region).
// Usage: bench_acquisition_merge [--dir DIR] [--mib N] [--parts N] [--rounds N]
#include "acquisition/FStream.h"
#include "common/TextHelpers.h"
#include "platform/SystemInfo.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <map>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// posix_spawnp takes the environment as an argument; RunCat passes this one on, so cat runs with
// the bench's own PATH and locale.
extern char** environ;

namespace {

constexpr size_t kCopyBlock = 1 << 20;
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

// `mib` is the size of all parts together, not of one. `parts` = 0 means that ParseOptions puts in
// the number of logical processors.
struct _tagOptions {
    std::string dir = std::filesystem::temp_directory_path().string();
    uint64_t mib = 256;
    unsigned parts = 0;
    int rounds = 5;
};

// The cost of one run. The CPU time is user plus system time and can exceed the wall time when
// several threads work at once.
struct _tagSample {
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

using Digest = std::array<unsigned char, 32>;

// Ends the process from any depth, so the helpers return no error codes and a failed step never
// yields a sample.
[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "merge bench: %s\n", what.c_str());
    std::exit(1);
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

double CpuOf(const rusage& usage) { return Seconds(usage.ru_utime) + Seconds(usage.ru_stime); }

// RUSAGE_SELF adds up all threads of this process, so work the merger does on other threads is
// counted. Child processes are not in it; RunCat adds cat's share itself.
double SelfCpu()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return CpuOf(usage);
}

// The steady clock does not jump when the system time is set, so a difference of two readings is a
// true duration.
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// write may take fewer bytes than asked, so the loop moves on by what was taken. An interrupted
// call is repeated; a result of 0 counts as a failure, as the loop could otherwise spin without
// progress.
void WriteAll(int fd, const char* data, size_t size, const std::string& path)
{
    while (size > 0) {
        ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            Fail("cannot write " + path);
        data += put;
        size -= static_cast<size_t>(put);
    }
}

// A plain read-and-write copy: the copy owns its blocks (no shared extents with the source on any file system),
// like a part file that a download wrote.
void CopyFile(const std::string& from, const std::string& to, std::vector<char>& buffer)
{
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (in < 0 || out < 0)
        Fail("cannot copy " + from + " to " + to);
    // The buffer must not be empty: a read of zero bytes returns 0, which the loop takes for the
    // end of the file.
    for (;;) {
        ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Fail("cannot read " + from);
        if (got == 0)
            break;
        WriteAll(out, buffer.data(), static_cast<size_t>(got), to);
    }
    ::close(in);
    ::close(out);
}

// Serves for one digest: construct, Add any number of times, Finish once. The object owns its
// context, and copying is deleted because two owners would free it twice.
class CSha256 {
public:
    CSha256() : context_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(context_, EVP_sha256(), nullptr); }
    ~CSha256() { EVP_MD_CTX_free(context_); }
    CSha256(const CSha256&) = delete;
    CSha256& operator=(const CSha256&) = delete;
    void Add(const char* data, size_t size) { EVP_DigestUpdate(context_, data, size); }
    Digest Finish()
    {
        Digest digest{};
        unsigned int length = 0;
        EVP_DigestFinal_ex(context_, digest.data(), &length);
        return digest;
    }

private:
    EVP_MD_CTX* context_;
};

// The sources, made once; every run copies them into fresh part files.
struct _tagSources {
    std::vector<std::string> paths;
    uint64_t totalBytes = 0;
    Digest joined{};  // SHA-256 of the sources joined in order
};

_tagSources MakeSources(const std::string& folder, uint64_t totalBytes, unsigned count)
{
    _tagSources sources;
    // A fixed seed makes the same options produce the same bytes on every run of the bench.
    std::mt19937_64 random(20240611);
    std::vector<char> block(kCopyBlock);
    // One digest runs on across all the sources, never restarted between them, so it ends as the
    // hash of the joined file.
    CSha256 sha;
    // The division drops the remainder: 256 MiB in 3 parts gives 89478485 bytes each, one byte
    // less in total. That is why totalBytes is computed again from `each` below.
    uint64_t each = totalBytes / count;
    for (unsigned i = 0; i < count; ++i) {
        std::string path = folder + "/source_" + std::to_string(i);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            Fail("cannot create " + path);
        for (uint64_t done = 0; done < each;) {
            size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), each - done));
            // Fills whole 8-byte words only. A last piece of 349525 bytes leaves its final 5 bytes
            // as the previous block had them, which does no harm: the digest takes the same bytes
            // that are written.
            for (size_t j = 0; j + 8 <= n; j += 8) {
                uint64_t word = random();
                std::memcpy(&block[j], &word, 8);
            }
            WriteAll(fd, block.data(), n, path);
            sha.Add(block.data(), n);
            done += n;
        }
        ::close(fd);
        sources.paths.push_back(path);
    }
    sources.totalBytes = each * count;
    sources.joined = sha.Finish();
    return sources;
}

// Fresh part files of `target` ("TARGET_i", as the downloader names them), written back to the disk so that
// no run pays for the write-back of what an earlier step left in memory.
std::vector<std::string> FreshParts(const _tagSources& sources, const std::string& target, std::vector<char>& buffer)
{
    std::vector<std::string> parts;
    for (size_t i = 0; i < sources.paths.size(); ++i) {
        parts.push_back(target + "_" + std::to_string(i));
        CopyFile(sources.paths[i], parts.back(), buffer);
    }
    // syncfs accepts any descriptor on the file system, so the target's folder will do. If it
    // cannot be opened the write-back is skipped and the run goes on.
    int dir = ::open(std::filesystem::path(target).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::syncfs(dir);
        ::close(dir);
    }
    return parts;
}

void CheckOutput(const _tagSources& sources, const std::string& target, const std::vector<std::string>& parts,
                 std::vector<char>& buffer)
{
    // The size comes first because it is cheap and gives a clearer message than a differing
    // digest.
    struct stat st{};
    if (::stat(target.c_str(), &st) != 0 || static_cast<uint64_t>(st.st_size) != sources.totalBytes)
        Fail(target + " has the wrong size");
    for (const auto& part : parts)
        if (::access(part.c_str(), F_OK) == 0)
            Fail(part + " is still there");
    int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Fail("cannot read " + target);
    CSha256 sha;
    for (;;) {
        ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        // A read error ends the loop just as the end of the file does; the digest then covers too
        // few bytes and the comparison below reports it.
        if (got <= 0)
            break;
        sha.Add(buffer.data(), static_cast<size_t>(got));
    }
    ::close(fd);
    if (sha.Finish() != sources.joined)
        Fail(target + " does not hold the parts in order (SHA-256 differs)");
}

_tagSample RunMerger(const std::string& target, const std::vector<std::string>& parts)
{
    // Every part is filed under the same target. A multimap keeps equal keys in the order of
    // insertion, so the parts stay in joining order. It is filled before the clocks start, which
    // keeps the conversions out of the timing.
    std::multimap<std::wstring, std::wstring> plan;
    for (const auto& part : parts)
        plan.emplace(Utf8ToWide(target), Utf8ToWide(part));
    double cpu0 = SelfCpu();
    double wall0 = Now();
    // The callback holds a reference to this local, so the function must not return before it has
    // run. It may run only once, as a second set_value would throw.
    std::promise<void> done;
    CFStream::Instance()->Merge(plan, [&](const MergedFiles&) { done.set_value(); });
    done.get_future().wait();
    CFStream::Instance()->WaitMerge();
    // The clocks are read here, after WaitMerge, so whatever time that call takes belongs to the
    // sample.
    return {Now() - wall0, SelfCpu() - cpu0};
}

_tagSample RunCat(const std::string& target, const std::vector<std::string>& parts)
{
    // The entries point into the strings of `parts`, which must stay unchanged until cat has been
    // started. The list ends with a null pointer, as posix_spawnp requires.
    std::vector<char*> argv{const_cast<char*>("cat")};
    for (const auto& part : parts)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    double cpu0 = SelfCpu();
    double wall0 = Now();
    int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0)
        Fail("cannot create " + target);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // `out` itself closes on exec, but the duplicate made as descriptor 1 does not, so cat gets
    // the target as its standard output and no second descriptor for it.
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "cat", &actions, nullptr, argv.data(), environ) != 0)
        Fail("cannot start cat");
    posix_spawn_file_actions_destroy(&actions);
    ::close(out);
    int status = 0;
    rusage child{};
    // wait4 rather than waitpid, because it also hands back the resource usage of this one child.
    while (wait4(pid, &status, 0, &child) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail("cat failed");
    for (const auto& part : parts)
        ::unlink(part.c_str());
    // This process's share covers opening, spawning and unlinking; cat's own time is added to it.
    return {Now() - wall0, SelfCpu() - cpu0 + CpuOf(child)};
}

struct _tagSpread {
    double median, min, max;
};

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty. Five
// values give the third as the median, four give the mean of the second and third.
_tagSpread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

_tagOptions ParseOptions(int argc, char** argv)
{
    _tagOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Moves `i` on to the value, so the loop's own increment then steps past both the option
        // and its value.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Fail(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--dir")
            options.dir = value();
        else if (arg == "--mib")
            options.mib = std::strtoull(value().c_str(), nullptr, 10);
        else if (arg == "--parts")
            options.parts = static_cast<unsigned>(std::strtoul(value().c_str(), nullptr, 10));
        else if (arg == "--rounds")
            options.rounds = std::atoi(value().c_str());
        else
            Fail("usage: bench_acquisition_merge [--dir DIR] [--mib N] [--parts N] [--rounds N]");
    }
    if (options.parts == 0)
        options.parts = std::max(1u, GetLogicalProcessorCount());
    // Text that is no number is converted to 0, so "--mib abc" ends here too. At least one round
    // also means that SpreadOf never gets an empty list.
    if (options.mib == 0 || options.rounds < 1)
        Fail("--mib and --rounds must be at least 1");
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    _tagOptions options = ParseOptions(argc, argv);
    // The process id keeps two benches running in the same directory out of each other's files.
    std::string folder = options.dir + "/rsx-merge-bench-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    std::vector<char> buffer(kCopyBlock);
    _tagSources sources = MakeSources(folder, options.mib << 20, options.parts);
    // Taken from the bytes really made, after the rounding in MakeSources, not from the option.
    const double gib = static_cast<double>(sources.totalBytes) / kGiB;
    std::printf("merge of %.0f MiB in %u parts in %s, %d rounds (order rotated each round)\n",
                static_cast<double>(sources.totalBytes) / (1 << 20), options.parts, options.dir.c_str(),
                options.rounds);

    const std::array<const char*, 2> names{"merger", "cat"};
    std::map<std::string, std::vector<_tagSample>> samples;
    std::vector<double> wallRatios, cpuRatios;
    for (int round = 0; round < options.rounds; ++round) {
        std::map<std::string, _tagSample> thisRound;
        for (size_t k = 0; k < names.size(); ++k) {
            // Round 0 runs merger then cat, round 1 cat then merger, since (0 + 1) % 2 = 1.
            // Neither always gets the advantage or cost of going first.
            std::string name = names[(k + static_cast<size_t>(round)) % names.size()];
            std::string target = folder + "/" + name + ".out";
            ::unlink(target.c_str());
            std::vector<std::string> parts = FreshParts(sources, target, buffer);
            _tagSample sample = name == "merger" ? RunMerger(target, parts) : RunCat(target, parts);
            CheckOutput(sources, target, parts, buffer);
            ::unlink(target.c_str());
            thisRound[name] = sample;
            samples[name].push_back(sample);
        }
        // Compares two runs made close together, so slow drift of the machine largely cancels out.
        // Below 1 the merger was the cheaper one.
        wallRatios.push_back(thisRound["merger"].wallSeconds / thisRound["cat"].wallSeconds);
        cpuRatios.push_back(thisRound["merger"].cpuSeconds / thisRound["cat"].cpuSeconds);
        std::printf("round %d: merger %.3f s wall %.3f s CPU, cat %.3f s wall %.3f s CPU (outputs checked)\n",
                    round + 1, thisRound["merger"].wallSeconds, thisRound["merger"].cpuSeconds,
                    thisRound["cat"].wallSeconds, thisRound["cat"].cpuSeconds);
    }
    std::filesystem::remove_all(folder);

    std::printf("%-8s %28s %28s\n", "program", "wall s/GiB median (min-max)", "CPU s/GiB median (min-max)");
    for (const char* name : names) {
        std::vector<double> wall, cpu;
        for (const auto& s : samples[name]) {
            // Scaled to one GiB so that runs of different sizes can be compared: 0.5 s for 256
            // MiB, which is 0.25 GiB, becomes 2 s/GiB.
            wall.push_back(s.wallSeconds / gib);
            cpu.push_back(s.cpuSeconds / gib);
        }
        _tagSpread w = SpreadOf(wall), c = SpreadOf(cpu);
        std::printf("%-8s %10.3f (%.3f-%.3f) %14.3f (%.3f-%.3f)\n", name, w.median, w.min, w.max, c.median, c.min,
                    c.max);
    }
    // The median of the per-round ratios, which can differ from the ratio of the two medians in
    // the table above.
    _tagSpread w = SpreadOf(wallRatios), c = SpreadOf(cpuRatios);
    std::printf("merger/cat within a round: wall %.2fx (%.2f-%.2f), CPU %.2fx (%.2f-%.2f)\n", w.median, w.min, w.max,
                c.median, c.min, c.max);
    return 0;
}
