// The folder picker through the desktop portal: a private session bus (dbus-daemon) with a stand-in for the
// portal's file chooser, answering as the portal does (a request handle, then a Response signal on it).
#include "platform/FolderPicker.h"
#include "platform/Process.h"
#include "platform/linux/PortalFolderPicker.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The portal's stand-in: owns org.freedesktop.portal.Desktop and answers OpenFile with `code` and `uri`.
class CStandInPortal {
public:
    CStandInPortal(unsigned code, std::string uri) : code_(code), uri_(std::move(uri)) {}
    // Stops the serving thread before the members it uses are destroyed. The loop looks at stop_
    // again after a wait of at most 20 ms, so the join is short. The thread is not joinable if
    // Start was not called.
    ~CStandInPortal()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    // Starts serving on the session bus; false when the name cannot be taken.
    bool Start()
    {
        // The thread holds a reference to this local. That works because Serve sets it once and
        // does not touch it afterwards, and Start does not return before it is set.
        std::atomic<int> ready{0};
        thread_ = std::thread([this, &ready] { Serve(ready); });
        while (ready == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return ready == 1;
    }
    // Written by the serving thread before it replies, so read them only after PickFolder has
    // returned.
    std::string title, startFolder;
    bool directory = false;

private:
    // Plays a whole request in one call: reads the arguments, replies with the request's path,
    // then sends Response on that path. sd-bus reads a message front to back, so the reads must
    // follow the signature ssa{sv}.
    static int OnOpenFile(sd_bus_message* m, void* userdata, sd_bus_error*)
    {
        auto* self = static_cast<CStandInPortal*>(userdata);
        const char* parent = nullptr;
        const char* title = nullptr;
        sd_bus_message_read(m, "ss", &parent, &title);
        self->title = title ? title : "";
        std::string token = "t";
        sd_bus_message_enter_container(m, 'a', "{sv}");
        while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
            const char* key = nullptr;
            sd_bus_message_read(m, "s", &key);
            std::string name = key ? key : "";
            if (name == "handle_token") {
                const char* value = nullptr;
                sd_bus_message_read(m, "v", "s", &value);
                token = value ? value : "";
            } else if (name == "directory") {
                int value = 0;
                sd_bus_message_read(m, "v", "b", &value);
                self->directory = value != 0;
            } else if (name == "current_folder") {
                sd_bus_message_enter_container(m, 'v', "ay");
                const void* bytes = nullptr;
                size_t size = 0;
                sd_bus_message_read_array(m, 'y', &bytes, &size);
                // The folder arrives as bytes with a closing zero, which is dropped: for /home/u 8
                // bytes come in and 7 are kept.
                if (bytes && size > 0)
                    self->startFolder.assign(static_cast<const char*>(bytes), size - 1);
                sd_bus_message_exit_container(m);
            } else {
                // An entry must be read to its end before its container can be left, so the values
                // of other options are skipped.
                sd_bus_message_skip(m, "v");
            }
            sd_bus_message_exit_container(m);
        }
        sd_bus_message_exit_container(m);
        // The request path holds the caller's unique bus name without its colon and with dots as
        // underscores: ":1.42" with token "abc" ends in "/request/1_42/abc". The caller can work
        // this out beforehand and listen for the signal before it calls.
        std::string sender = sd_bus_message_get_sender(m) + 1;
        for (char& c : sender)
            if (c == '.')
                c = '_';
        std::string path = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
        sd_bus_reply_method_return(m, "o", path.c_str());
        sd_bus_message* signal = nullptr;
        sd_bus_message_new_signal(sd_bus_message_get_bus(m), &signal, path.c_str(), "org.freedesktop.portal.Request",
                                  "Response");
        sd_bus_message_append(signal, "u", self->code_);
        sd_bus_message_open_container(signal, 'a', "{sv}");
        // Without a URI the results stay an empty dictionary, as after a cancel.
        if (!self->uri_.empty())
            sd_bus_message_append(signal, "{sv}", "uris", "as", 1, self->uri_.c_str());
        sd_bus_message_close_container(signal);
        sd_bus_send(sd_bus_message_get_bus(m), signal, nullptr);
        sd_bus_message_unref(signal);
        // A positive value tells sd-bus that the call is dealt with; the reply has already been
        // sent above.
        return 1;
    }

    // Opens, uses and closes the connection on this one thread, since an sd-bus connection is not
    // meant to be used by several threads at once.
    void Serve(std::atomic<int>& ready)
    {
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("OpenFile", "ssa{sv}", "o", OnOpenFile, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END,
        };
        sd_bus* bus = nullptr;
        // The object is added before the name is requested, so whoever sees the name on the bus
        // also finds the method.
        if (sd_bus_open_user(&bus) < 0 ||
            sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.FileChooser",
                                     vtable, this) < 0 ||
            sd_bus_request_name(bus, "org.freedesktop.portal.Desktop", 0) < 0) {
            sd_bus_flush_close_unref(bus);
            ready = -1;
            return;
        }
        ready = 1;
        while (!stop_) {
            // A positive result means something was processed and more may be queued, so waiting
            // comes only once nothing is left.
            if (sd_bus_process(bus, nullptr) > 0)
                continue;
            // The limit is in microseconds: 20 ms, after which stop_ is checked again.
            sd_bus_wait(bus, 20000);
        }
        sd_bus_flush_close_unref(bus);
    }

    unsigned code_;
    std::string uri_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Gives each test its own session bus and a PATH with a single, empty folder, so that a picker
// exists only if the test supplies one.
class PortalPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(fs::path(user_.Root()) / "bin");
        user_.Env().Set("PATH", user_.Root() + "/bin");  // no zenity, no kdialog
        // No address is passed to sd_bus_open_user, so the socket has to lie where that call looks
        // for the user's bus.
        std::string socket = user_.Root() + "/run/bus";
        _tagProcessStart start;
        // With --nofork the daemon stays our direct child, so the pid kept here is the one to
        // signal and wait for.
        start.argv = {"/usr/bin/dbus-daemon", "--session", "--nofork", "--address=unix:path=" + socket};
        daemon_ = StartProcess(start);
        ASSERT_GT(daemon_, 0) << "dbus-daemon (package dbus-daemon) is needed";
        // The daemon makes its socket some time after it starts; this waits up to 500 * 10 ms = 5
        // seconds.
        for (int i = 0; i < 500 && !fs::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(fs::exists(socket));
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, and kill(-1, ...) would signal every process
        // the user may signal.
        if (daemon_ > 0) {
            kill(daemon_, SIGTERM);
            WaitProcess(daemon_);
        }
    }
    rsxtest::CIsolatedUser user_;
    int daemon_ = -1;
};

TEST_F(PortalPickerTest, TheChosenFolderComesFromThePortal)
{
    CStandInPortal portal(0, "file:///data/Mein%20Ordner");
    ASSERT_TRUE(portal.Start());
    EXPECT_TRUE(IsFolderPickerAvailable());
    std::wstring chosen;
    int idles = 0;
    std::string home = user_.Home();
    ASSERT_TRUE(PickFolder(L"Pfad w\x00e4hlen:", std::wstring(home.begin(), home.end()), chosen, [&] { ++idles; }));
    EXPECT_EQ(chosen, L"/data/Mein Ordner");
    // The wide title must arrive as UTF-8: the single character 0xE4 becomes the two bytes C3 A4.
    EXPECT_EQ(portal.title, "Pfad w\xc3\xa4hlen:");
    EXPECT_EQ(portal.startFolder, home);
    EXPECT_TRUE(portal.directory);
}

TEST_F(PortalPickerTest, ACancelInThePortalIsNoChoiceAndNoOtherPickerIsAsked)
{
    // The only program on PATH. If a cancel led on to it, "/wrong" could replace the text checked
    // below.
    rsxtest::WriteScript(user_.Root() + "/bin/zenity", "echo /wrong\n");
    // Response code 1 is the portal's sign that the user cancelled; 0 means success.
    CStandInPortal portal(1, "");
    ASSERT_TRUE(portal.Start());
    std::wstring chosen = L"unchanged";
    EXPECT_FALSE(PickFolder(L"t", L"", chosen));
    EXPECT_EQ(chosen, L"unchanged");
}

TEST_F(PortalPickerTest, WithoutAPortalOnTheBusNoPickerIsThere)
{
    // The bus is running here, but nothing owns the portal's name and PATH offers no other picker.
    EXPECT_FALSE(IsFolderPickerAvailable());
    std::wstring chosen = L"unchanged";
    EXPECT_FALSE(PickFolder(L"t", L"", chosen));
}

TEST(PortalUri, FileUrisBecomeLocalPaths)
{
    // An empty path means the URI is refused: another host, another scheme, or an encoded zero
    // byte, which would cut the path short in C calls. Escapes are decoded byte by byte, so %C3%A4
    // gives one UTF-8 character.
    struct {
        const char* uri;
        const char* path;
    } cases[] = {
        {"file:///data/a%20b", "/data/a b"},
        {"file://localhost/opt/x", "/opt/x"},
        {"file:///d/%C3%A4", "/d/\xc3\xa4"},
        {"file://otherhost/x", ""},
        {"https://example.invalid/x", ""},
        {"file:///a%00b", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathFromFileUri(c.uri), c.path) << c.uri;
}

} // namespace
