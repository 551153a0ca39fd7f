// publish: a download tree ready for a web server: signed copies of the installers and the two manifests the
// setup reads, checked as check-server would check them, made in a private folder and put in place whole.
#include "acquisition/SegmentPlan.h"
#include "common/PathHelpers.h"
#include "common/TextHelpers.h"
#include "platform/CodeSignature.h"
#include "tools/ServerChecks.h"
#include "tools/ToolCommand.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: restorix-tool publish --key KEY --cert CERT --out DIR [--base-url URL] [--offline URL] [--force] "
    "INSTALLER...";
constexpr const char* kDefaultBaseUrl = "https://download.brindlex.example/download/rsx8";

// The parsed command line. CheckRequest also tidies it: afterwards baseUrl has no trailing slash
// and out is an absolute path, and the later steps rely on both.
struct _tagPublishRequest {
    std::string key, cert, out, baseUrl = kDefaultBaseUrl, offline;
    bool force = false;
    std::vector<std::string> installers;
};

// A folder made for the staging tree; removed with its contents unless released.
class CStagingFolder {
public:
    explicit CStagingFolder(const fs::path& parent, const std::string& name)
    {
        // mkdtemp replaces the six X in place, so the pattern has to be a writable string. The
        // folder lies beside the target because a rename cannot cross file systems.
        std::string pattern = (parent / ("." + name + ".publish-XXXXXX")).string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~CStagingFolder()
    {
        std::error_code ec;
        if (!path_.empty())
            fs::remove_all(path_, ec);
    }
    CStagingFolder(const CStagingFolder&) = delete;
    CStagingFolder& operator=(const CStagingFolder&) = delete;
    const fs::path& Path() const { return path_; }
    // Gives up ownership once the folder has been renamed to its final place.
    void Release() { path_.clear(); }

private:
    fs::path path_;
};

// Characters an address may carry without changing how the manifest splits or how a file name is taken.
bool IsPlainUrlText(const std::string& text)
{
    for (unsigned char c : text) {
        // The comma is left out because it separates addresses in the manifest, and the percent
        // sign, question mark and hash because they change how an address is read. The unsigned
        // char matters: isalnum is undefined for negative values other than EOF.
        if (!std::isalnum(c) && std::string("-._~:/").find(static_cast<char>(c)) == std::string::npos)
            return false;
    }
    return true;
}

// The path of an https address ("/download/rsx8" of "https://host/download/rsx8"), checked to stay inside
// the tree; false with `error` set when the address is not a plain https address.
bool UrlPath(const std::string& url, std::string& path, std::string& error)
{
    const std::string scheme = "https://";
    if (url.compare(0, scheme.size(), scheme) != 0) {
        error = "the base address '" + url + "' is not an https:// address";
        return false;
    }
    if (!IsPlainUrlText(url)) {
        error = "the base address '" + url + "' holds characters other than letters, digits and -._~:/";
        return false;
    }
    size_t slash = url.find('/', scheme.size());
    if (slash == scheme.size()) {
        error = "the base address '" + url + "' names no host";
        return false;
    }
    path = slash == std::string::npos ? std::string() : url.substr(slash);
    // Iterating a path yields its parts between slashes, so only a whole part of ".." is refused;
    // "/a..b" passes.
    for (const auto& part : fs::path(path)) {
        if (part == "." || part == "..") {
            error = "the base address '" + url + "' climbs out of the tree (\".\" or \"..\")";
            return false;
        }
    }
    return true;
}

// Everything that can be checked before anything is written.
bool CheckRequest(_tagPublishRequest& request, std::string& urlPath, std::string& error)
{
    while (request.baseUrl.size() > 1 && request.baseUrl.back() == '/')
        request.baseUrl.pop_back();
    if (!UrlPath(request.baseUrl, urlPath, error))
        return false;
    if (!request.offline.empty()) {
        if (request.offline.compare(0, 8, "https://") != 0) {
            error = "the offline address '" + request.offline + "' is not an https:// address";
            return false;
        }
        // Looser than the test of the base address, since this one stands alone on its line and no
        // comma-separated list is built from it. A line break inside it would start a new manifest
        // line.
        for (unsigned char c : request.offline) {
            if (c <= ' ' || c == 0x7f) {
                error = "the offline address holds a space or a control character";
                return false;
            }
        }
    }
    std::set<std::string> names;
    std::error_code ec;
    for (const std::string& installer : request.installers) {
        if (!fs::is_regular_file(installer, ec)) {
            error = "the installer '" + installer + "' does not exist or is not a file";
            return false;
        }
        if (fs::file_size(installer, ec) == 0) {
            error = "the installer '" + installer + "' is empty";
            return false;
        }
        std::string name = fs::path(installer).filename().string();
        if (!IsPlainUrlText(name) || !IsUsableDownloadName(Utf8ToWide(name))) {
            error = "the installer name '" + name + "' cannot be served as it is: use letters, digits and -._~";
            return false;
        }
        // Installers from different folders end up in one folder, where equal names would collide:
        // a/x.run and b/x.run are refused.
        if (!names.insert(name).second) {
            error = "two installers are named '" + name + "'";
            return false;
        }
    }
    // Tested here so that a key and certificate that do not belong together stop the run before
    // any copy is made.
    if (!CheckSigningPair(Utf8ToWide(request.key), Utf8ToWide(request.cert), error))
        return false;
    fs::path out = fs::absolute(request.out, ec).lexically_normal();
    // "site/" normalises to a path with an empty last part; its parent is "site" itself, whose
    // name the staging folder needs.
    if (out.filename().empty())
        out = out.parent_path();
    if (!fs::is_directory(out.parent_path(), ec)) {
        error = "the folder '" + out.parent_path().string() + "' that should hold '" + request.out + "' does not exist";
        return false;
    }
    // symlink_status does not follow links, so a link at the target is refused even if it leads to
    // a folder, and a dangling one counts as existing.
    if (fs::exists(fs::symlink_status(out, ec))) {
        if (!fs::is_directory(fs::symlink_status(out, ec))) {
            error = "'" + request.out + "' exists and is not a folder";
            return false;
        }
        if (!fs::is_empty(out, ec) && !request.force) {
            error = "'" + request.out + "' is not empty (--force replaces it)";
            return false;
        }
    }
    request.out = out.string();
    return true;
}

bool WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closing flushes the buffer, so a full disk shows in the stream state tested next.
    out.close();
    return static_cast<bool>(out);
}

// The manifest as the setup reads it: a section line, the address list, the offline line; CR LF line ends, and
// none after the offline address, which would become part of it.
std::string ManifestText(const std::vector<std::string>& addresses, const std::string& offline)
{
    std::string text = "[Setup]\r\nurl=";
    // The comma goes before each address but the first: A and B give "url=A,B".
    for (size_t i = 0; i < addresses.size(); ++i)
        text += (i ? "," : "") + addresses[i];
    text += "\r\n";
    if (!offline.empty())
        text += "offline=" + offline;
    return text;
}

// The staged tree checked as check-server checks a served one, with the files on disk in place of HEAD answers.
int CheckTree(const fs::path& tree, const _tagPublishRequest& request, const std::string& urlPath)
{
    CFindings findings;
    for (const char* manifestPath : {kManifestPathX86, kManifestPathX64}) {
        // relative_path drops the leading slash; joining an absolute path to tree would replace
        // tree altogether.
        fs::path file = tree / fs::path(manifestPath).relative_path();
        std::ifstream in(file, std::ios::binary);
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string offline;
        ManifestMap map = CheckManifestBody(manifestPath, body, offline, findings);
        findings.Add(offline == request.offline, std::string(manifestPath) + ": offline address as given");
        for (const auto& [address, size] : map) {
            std::string prefix = request.baseUrl + "/";
            bool inTree = address.compare(0, prefix.size(), prefix) == 0;
            fs::path local = tree / fs::path(urlPath).relative_path() / address.substr(inTree ? prefix.size() : 0);
            std::error_code ec;
            inTree = inTree && fs::is_regular_file(local, ec);
            findings.Add(inTree, address + ": in the tree");
            if (!inTree)
                continue;
            CheckListedFile(address, static_cast<int64_t>(fs::file_size(local, ec)), findings);
            _tagTrustResult trust = VerifyFileSignature(Utf8ToWide(local.string()), {Utf8ToWide(request.cert)}, false);
            // The question here is whether the signature fits the bytes, so an untrusted or
            // expired signer still counts as intact; other verdicts become a finding with their
            // reason.
            bool intact = trust.verdict == TRUST_TRUSTED || trust.verdict == TRUST_UNTRUSTED ||
                          trust.verdict == TRUST_EXPIRED;
            findings.Add(intact, address + ": signature matches its bytes" + (intact ? "" : " (" + trust.reason + ")"));
        }
    }
    return findings.Failures();
}

// Puts the staged tree at `out`: an empty folder is replaced by the rename itself; a filled one (--force) is
// moved aside first and removed once the new tree is in place.
bool PutInPlace(CStagingFolder& stage, const fs::path& out, std::string& error)
{
    std::error_code ec;
    // mkdtemp makes the folder for its owner alone (0700); 0755 lets a web server under another
    // account read it.
    fs::permissions(stage.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec, ec);
    fs::path aside;
    if (fs::exists(out, ec) && !fs::is_empty(out, ec)) {
        // A sibling of the staging folder and not inside it, so the old tree does not travel with
        // the rename or vanish with the staging folder.
        aside = stage.Path().string() + ".old";
        fs::rename(out, aside, ec);
        if (ec) {
            error = "cannot move the old '" + out.string() + "' aside: " + ec.message();
            return false;
        }
    }
    fs::rename(stage.Path(), out, ec);
    if (ec) {
        error = "cannot put the new tree at '" + out.string() + "': " + ec.message();
        std::error_code back;
        // Tries to bring the old tree back after a failed swap; the message above already holds
        // the first error.
        if (!aside.empty())
            fs::rename(aside, out, back);
        return false;
    }
    stage.Release();
    // The new tree already stands, so trouble deleting the old one does not fail the command.
    if (!aside.empty())
        fs::remove_all(aside, ec);
    return true;
}

// Works in a fixed order: check the request, copy and sign into the staging folder, write the
// manifests, check the staged tree, then swap it in. A return before the swap lets the destructor
// of stage delete what was made, and the target stays untouched.
int RunPublish(_tagToolRun&, const std::vector<std::string>& args)
{
    _tagPublishRequest request;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option in last place has no value, so it falls through to the test for "--" and is
        // reported as incomplete.
        bool hasValue = i + 1 < args.size();
        if (arg == "--key" && hasValue)
            request.key = args[++i];
        else if (arg == "--cert" && hasValue)
            request.cert = args[++i];
        else if (arg == "--out" && hasValue)
            request.out = args[++i];
        else if (arg == "--base-url" && hasValue)
            request.baseUrl = args[++i];
        else if (arg == "--offline" && hasValue)
            request.offline = args[++i];
        else if (arg == "--force")
            request.force = true;
        else if (arg.compare(0, 2, "--") == 0)
            return ToolFail("unknown or incomplete option '" + arg + "'\n" + kUsage, 2);
        else
            request.installers.push_back(arg);
    }
    if (request.key.empty() || request.cert.empty() || request.out.empty() || request.installers.empty())
        return ToolFail(kUsage, 2);
    std::string urlPath;
    std::string error;
    if (!CheckRequest(request, urlPath, error))
        return ToolFail(error);

    const fs::path out(request.out);
    CStagingFolder stage(out.parent_path(), out.filename().string());
    if (stage.Path().empty())
        return ToolFail("cannot make a folder beside '" + request.out + "'");
    std::error_code ec;
    const fs::path files = stage.Path() / fs::path(urlPath).relative_path();
    fs::create_directories(files, ec);
    fs::create_directories(stage.Path() / fs::path(kManifestPathX86).parent_path().relative_path(), ec);
    if (ec)
        return ToolFail("cannot make folders in '" + stage.Path().string() + "': " + ec.message());

    std::vector<std::string> addresses;
    for (const std::string& installer : request.installers) {
        std::string name = fs::path(installer).filename().string();
        fs::path copy = files / name;
        fs::copy_file(installer, copy, ec);
        if (ec)
            return ToolFail("cannot copy '" + installer + "': " + ec.message());
        // SignFile has to write to the copy, so the owner needs write permission even if the
        // source was read-only; the others may only read.
        fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::others_read, ec);
        if (!SignFile(Utf8ToWide(copy.string()), Utf8ToWide(request.key), Utf8ToWide(request.cert), error))
            return ToolFail("cannot sign '" + installer + "': " + error);
        addresses.push_back(request.baseUrl + "/" + name);
        std::cout << "signed " << name << " (" << fs::file_size(copy, ec) << " bytes)\n";
    }
    const std::string manifest = ManifestText(addresses, request.offline);
    for (const char* manifestPath : {kManifestPathX86, kManifestPathX64}) {
        if (!WriteBytes(stage.Path() / fs::path(manifestPath).relative_path(), manifest))
            return ToolFail(std::string("cannot write the manifest ") + manifestPath);
        std::cout << "wrote " << manifestPath << "\n";
    }
    // Runs on the bytes on disk, after the last write and before the target is touched.
    if (int failures = CheckTree(stage.Path(), request, urlPath))
        return ToolFail(std::to_string(failures) + " finding(s) in the new tree; nothing was published");
    if (!PutInPlace(stage, out, error))
        return ToolFail(error);
    std::cout << "published " << request.installers.size() << " installer(s) to " << request.out << "\n";
    return 0;
}

} // namespace

RSX_TOOL_COMMAND(publish, "publish",
                 "--key KEY --cert CERT --out DIR [--base-url URL] [--offline URL] [--force] INSTALLER...",
                 "sign the installers and write the manifests into a download tree, checked before it is put in place",
                 RunPublish);
