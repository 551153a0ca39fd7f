/*
 * Lets the user choose a folder through the desktop portal and turns the portal's asynchronous
 * answer into a blocking call. PickFolderThroughPortal opens its own bus connection, checks that
 * the portal's name is there, subscribes to the Response signal on a request path predicted from
 * its token, and only then sends the request. It pumps the connection itself until OnResponse,
 * called on the same thread from within that loop, has filled the _tagResponse on its stack.
 * PathFromFileUri then turns the URI found there into a path.
 */
#include "platform/linux/PortalFolderPicker.h"

#include <systemd/sd-bus.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

struct _tagBusCloser {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using BusPtr = std::unique_ptr<sd_bus, _tagBusCloser>;
struct _tagMessageUnref {
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using MessagePtr = std::unique_ptr<sd_bus_message, _tagMessageUnref>;
struct _tagSlotUnref {
    void operator()(sd_bus_slot* s) const { sd_bus_slot_unref(s); }
};
using SlotPtr = std::unique_ptr<sd_bus_slot, _tagSlotUnref>;

// Null when no session bus can be reached. Each call makes a connection of its own, so closing it
// disturbs no other bus user in this process.
BusPtr OpenSessionBus()
{
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0)
        return nullptr;
    return BusPtr(bus);
}

// Asks the bus daemon first whether the portal's name has an owner now, then whether the name
// could be started on demand. A call that fails counts as a no.
bool NameIsThere(sd_bus* bus)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int owned = 0;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                           &error, &reply, "s", kPortalName) >= 0)
        sd_bus_message_read(reply, "b", &owned);
    sd_bus_message_unref(reply);
    // Freeing also resets the error, which is handed to the second call as well.
    sd_bus_error_free(&error);
    if (owned)
        return true;
    reply = nullptr;
    bool activatable = false;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "ListActivatableNames", &error, &reply, "") >= 0) {
        char** names = nullptr;
        if (sd_bus_message_read_strv(reply, &names) >= 0 && names) {
            // The array and its strings belong to the caller, so the loop runs on after a match to
            // free each string.
            for (char** n = names; *n; ++n) {
                activatable = activatable || std::string(*n) == kPortalName;
                free(*n);
            }
            free(names);
        }
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return activatable;
}

// What OnResponse leaves for the waiting loop. Code 2 stands until a code has been read, so an
// unreadable answer ends as Unavailable and not as a choice.
struct _tagResponse {
    bool arrived = false;
    unsigned code = 2;
    std::string uri;
};

int OnResponse(sd_bus_message* m, void* userdata, sd_bus_error*)
{
    auto* response = static_cast<_tagResponse*>(userdata);
    // Set before any parsing, so a malformed answer still ends the wait in
    // PickFolderThroughPortal, which has no time limit of its own.
    response->arrived = true;
    uint32_t code = 2;
    if (sd_bus_message_read(m, "u", &code) < 0)
        return 0;
    response->code = code;
    if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0)
        return 0;
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(m, "s", &key) < 0)
            return 0;
        // A "uris" entry whose variant is not a string array cannot be entered and is skipped like
        // any other key. Of several URIs the first is kept.
        if (std::string(key) == "uris" && sd_bus_message_enter_container(m, 'v', "as") > 0) {
            char** uris = nullptr;
            if (sd_bus_message_read_strv(m, &uris) >= 0 && uris) {
                if (uris[0] && response->uri.empty())
                    response->uri = uris[0];
                for (char** u = uris; *u; ++u)
                    free(*u);
                free(uris);
            }
            sd_bus_message_exit_container(m);
        } else if (sd_bus_message_skip(m, "v") < 0) {
            return 0;
        }
        // Leaves the dictionary entry; the next one can be entered only from the array level.
        sd_bus_message_exit_container(m);
    }
    return 0;
}

// The object path on which the portal answers a request with this token (its documented form).
std::string RequestPath(sd_bus* bus, const std::string& token)
{
    const char* unique = nullptr;
    if (sd_bus_get_unique_name(bus, &unique) < 0 || !unique)
        return {};
    // The unique name ":1.42" becomes "1_42", since neither ":" nor "." may occur in an object
    // path.
    std::string sender = unique[0] == ':' ? unique + 1 : unique;
    for (char& c : sender)
        if (c == '.')
            c = '_';
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

// -1 marks a character that is no hex digit, which PathFromFileUri tests before it decodes an
// escape.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string PathFromFileUri(const std::string& uri)
{
    const std::string scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0)
        return {};
    std::string rest = uri.substr(scheme.size());
    // "file://localhost/..." names this machine too; any other host is no local path.
    if (rest.compare(0, 9, "localhost") == 0)
        rest = rest.substr(9);
    if (rest.empty() || rest[0] != '/')
        return {};
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        // "%20" gives 2 * 16 + 0 = 32, a space. An incomplete or non-hex escape, such as a final
        // "%4", is copied as it stands.
        if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0) {
            path += static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    // "%00" decodes to a NUL, at which C calls would cut the path short and reach another folder,
    // so such a URI gives no path.
    return path.find('\0') == std::string::npos ? path : std::string();
}

bool IsPortalFolderPickerAvailable()
{
    BusPtr bus = OpenSessionBus();
    return bus && NameIsThere(bus.get());
}

E_PORTAL_ANSWER PickFolderThroughPortal(const std::string& title, const std::string& startFolder, std::string& chosen,
                                        const std::function<void()>& idle)
{
    BusPtr bus = OpenSessionBus();
    if (!bus || !NameIsThere(bus.get()))
        return E_PORTAL_ANSWER::Unavailable;
    static std::atomic<unsigned> counter{0};
    // Letters, digits and underscores only, as the token becomes the last element of an object
    // path. The counter keeps two calls in one process apart even if they draw the same random
    // number.
    std::string token = "restorix" + std::to_string(std::random_device{}() % 100000) + "_" + std::to_string(++counter);
    std::string expected = RequestPath(bus.get(), token);
    if (expected.empty())
        return E_PORTAL_ANSWER::Unavailable;
    // Subscribed before the call, so an answer that comes at once is not missed.
    _tagResponse response;
    // The match keeps a pointer to `response`. Its owner `slot` is declared after `response` and
    // `bus`, so on return the match goes first, while both still exist.
    sd_bus_slot* rawSlot = nullptr;
    if (sd_bus_match_signal(bus.get(), &rawSlot, kPortalName, expected.c_str(), "org.freedesktop.portal.Request",
                            "Response", OnResponse, &response) < 0)
        return E_PORTAL_ANSWER::Unavailable;
    SlotPtr slot(rawSlot);

    sd_bus_message* rawCall = nullptr;
    if (sd_bus_message_new_method_call(bus.get(), &rawCall, kPortalName, kPortalPath, "org.freedesktop.portal.FileChooser",
                                       "OpenFile") < 0)
        return E_PORTAL_ANSWER::Unavailable;
    MessagePtr call(rawCall);
    // The arguments are the parent window (empty: none), the title and a dictionary of options.
    // The first append that fails stops the chain, and `built` carries the failure past the steps
    // below.
    bool built = sd_bus_message_append(call.get(), "ss", "", title.c_str()) >= 0 &&
                 sd_bus_message_open_container(call.get(), 'a', "{sv}") >= 0 &&
                 sd_bus_message_append(call.get(), "{sv}", "handle_token", "s", token.c_str()) >= 0 &&
                 sd_bus_message_append(call.get(), "{sv}", "directory", "b", 1) >= 0 &&
                 sd_bus_message_append(call.get(), "{sv}", "modal", "b", 1) >= 0;
    // An entry holding a variant holding a byte array: "/srv" goes out as 5 bytes. The two closes
    // end the variant and then the entry; the options array stays open until the next step.
    if (built && !startFolder.empty()) {
        // The portal takes the folder as bytes with their terminating NUL.
        built = sd_bus_message_open_container(call.get(), 'e', "sv") >= 0 &&
                sd_bus_message_append(call.get(), "s", "current_folder") >= 0 &&
                sd_bus_message_open_container(call.get(), 'v', "ay") >= 0 &&
                sd_bus_message_append_array(call.get(), 'y', startFolder.c_str(), startFolder.size() + 1) >= 0 &&
                sd_bus_message_close_container(call.get()) >= 0 && sd_bus_message_close_container(call.get()) >= 0;
    }
    built = built && sd_bus_message_close_container(call.get()) >= 0;
    if (!built)
        return E_PORTAL_ANSWER::Unavailable;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* rawReply = nullptr;
    // Waits only for the request's handle, not for the user; 0 selects sd-bus's default time
    // limit. A Response that arrives meanwhile stays queued until sd_bus_process runs.
    int rc = sd_bus_call(bus.get(), call.get(), 0, &error, &rawReply);
    sd_bus_error_free(&error);
    MessagePtr reply(rawReply);
    if (rc < 0)
        return E_PORTAL_ANSWER::Unavailable;
    // Will point into the reply's memory, so `reply` has to outlive its use.
    const char* handle = nullptr;
    if (sd_bus_message_read(reply.get(), "o", &handle) < 0 || !handle)
        return E_PORTAL_ANSWER::Unavailable;
    // Portals older than the handle token answer on a path of their own choosing.
    if (expected != handle) {
        sd_bus_slot* other = nullptr;
        if (sd_bus_match_signal(bus.get(), &other, kPortalName, handle, "org.freedesktop.portal.Request", "Response",
                                OnResponse, &response) < 0)
            return E_PORTAL_ANSWER::Unavailable;
        slot.reset(other);
    }
    while (!response.arrived) {
        // A positive result means something was handled, so the loop drains the queue before it
        // sleeps. With nothing pending it waits up to 50000 microseconds and then runs `idle` on
        // this thread, where a slow `idle` delays noticing the answer.
        int processed = sd_bus_process(bus.get(), nullptr);
        if (processed < 0)
            return E_PORTAL_ANSWER::Unavailable;
        if (processed > 0)
            continue;
        if (sd_bus_wait(bus.get(), 50000) < 0)
            return E_PORTAL_ANSWER::Unavailable;
        if (idle)
            idle();
    }
    if (response.code == 1)
        return E_PORTAL_ANSWER::Cancelled;
    if (response.code != 0)
        return E_PORTAL_ANSWER::Unavailable;
    std::string path = PathFromFileUri(response.uri);
    // A successful answer without a local path, say one on another host, ends as Cancelled, so the
    // caller is not sent on to another picker. `chosen` is written only for Chosen.
    if (path.empty())
        return E_PORTAL_ANSWER::Cancelled;
    chosen = path;
    return E_PORTAL_ANSWER::Chosen;
}
