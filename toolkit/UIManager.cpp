// CPaintManagerUI: the control tree of one window, its resources, notifications and painting (its input
// routing and focus are in UIInput.cpp).
#include "toolkit/UIManager.h"

#include "common/PngHeader.h"
#include "common/TextHelpers.h"
#include "platform/Folders.h"
#include "toolkit/UIPopup.h"
#include "toolkit/UIControl.h"
#include "toolkit/UIRender.h"
#include "toolkit/WindowSystem.h"
#include "toolkit/backend/SdlBackend.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cmath>

namespace DuiLib {
namespace {

// Owns the control tree of a window together with its fonts, images, timers and back buffer, and
// takes the window's messages. MessageHandler offers each message to the filters, then paints,
// forwards input or passes timer ticks to their controls. A paint brings the layout up to date,
// draws tree, focus ring and popup into the back buffer and cuts it to the window's shape before
// it is presented. Raw pointers to controls are kept for focus, hover, press and timers, so
// ReapObjects has to run for a control before it is freed. The instance handle and the resource
// path are shared by all managers of the process.
HINSTANCE g_instance = nullptr;

std::wstring& ResourcePath()
{
    // A local static is created on first use, so it is ready even for code that runs during static
    // initialisation.
    static std::wstring path;
    return path;
}

// Image names stay inside the skin folder.
bool IsSafeResourceName(const std::wstring& name)
{
    if (name.empty() || name[0] == L'/' || name[0] == L'\\')
        return false;
    // Checks the name part by part, with both kinds of slash as separators. Only a part that is
    // exactly ".." is refused: "a/../b.png" fails, while "a..b.png" passes. After a trailing slash
    // pos equals the size, which yields one empty last part and ends the loop.
    std::size_t pos = 0;
    while (pos <= name.size()) {
        std::size_t end = name.find_first_of(L"/\\", pos);
        std::wstring part = name.substr(pos, end == std::wstring::npos ? std::wstring::npos : end - pos);
        if (part == L"..")
            return false;
        if (end == std::wstring::npos)
            break;
        pos = end + 1;
    }
    return true;
}

} // namespace

DWORD CPaintManagerUI::Now()
{
    // The steady clock does not jump when the system time is changed. Cut to 32 bits, the count
    // wraps after about 49.7 days, so only differences between two values mean anything.
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count());
}

CPaintManagerUI::CPaintManagerUI()
{
    // The last resort of GetFont, for when the layout has defined no font.
    m_builtinFont.sFontName = L"DejaVu Sans";
    m_builtinFont.iSize = 12;
    // A one-pixel surface gives GetPaintDC a cairo context that exists before any window or back
    // buffer does.
    m_measureSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    m_measureDC = cairo_create(m_measureSurface);
}

CPaintManagerUI::~CPaintManagerUI()
{
    // Timers are stopped and forgotten before the tree goes, while the window handle and the keys
    // are still at hand.
    for (auto& t : m_timers)
        ::DuiLib::KillTimer(m_hWndPaint, t.key);
    m_timers.clear();
    // The tree is taken out first: controls going away ask the manager for its root.
    std::unique_ptr<CControlUI> root = std::move(m_root);
    root.reset();
    // Unregisters only itself; another manager may have become the window's painter since.
    if (m_hWndPaint && WindowSystem::GetPainter(m_hWndPaint) == this)
        WindowSystem::SetPainter(m_hWndPaint, nullptr);
    for (auto& [name, image] : m_images)
        cairo_surface_destroy(image.surface);
    if (m_backBuffer)
        cairo_surface_destroy(m_backBuffer);
    cairo_destroy(m_measureDC);
    cairo_surface_destroy(m_measureSurface);
}

// ---- Process --------------------------------------------------------------------------------------------

void CPaintManagerUI::SetInstance(HINSTANCE hInst)
{
    g_instance = hInst;
}

HINSTANCE CPaintManagerUI::GetInstance()
{
    return g_instance;
}

std::wstring CPaintManagerUI::GetInstancePath()
{
    return GetExecutableFolder();
}

void CPaintManagerUI::SetResourcePath(const std::wstring& path)
{
    ResourcePath() = path;
    // Keeps the path ending in a slash, since GetImage simply appends the file name. An empty path
    // stays empty, because a lone slash would mean the root folder.
    if (!path.empty() && path.back() != L'/')
        ResourcePath() += L'/';
}

const std::wstring& CPaintManagerUI::GetResourcePath()
{
    return ResourcePath();
}

bool CPaintManagerUI::ConnectDisplay(std::string* whyNot)
{
    return Backend::Initialize(whyNot);
}

void CPaintManagerUI::MessageLoop()
{
    MSG msg;
    // Ends when GetMessage returns false, which by the Win32 convention happens on WM_QUIT.
    while (GetMessage(&msg))
        DispatchMessage(&msg);
}

void CPaintManagerUI::ProcessPendingMessages()
{
    MSG msg;
    // A timeout of 0 means that only messages already waiting are handled.
    while (WindowSystem::PeekMessageWait(&msg, 0)) {
        if (msg.message == WM_QUIT) {
            // A quit message removed here would be lost to the outer loop, so its exit code is
            // handed on through NoteQuit; the rest of the queue is still worked off.
            WindowSystem::NoteQuit(static_cast<int>(msg.wParam));
            continue;
        }
        DispatchMessage(&msg);
    }
}

// ---- Window ---------------------------------------------------------------------------------------------

void CPaintManagerUI::Init(HWND hWnd)
{
    m_hWndPaint = hWnd;
    if (hWnd)
        WindowSystem::SetPainter(hWnd, this);
}

HDC CPaintManagerUI::GetPaintDC() const
{
    return m_measureDC;
}

SIZE CPaintManagerUI::GetClientSize() const
{
    RECT rc;
    // A client rectangle starts at 0,0, so right and bottom are its width and height. Without a
    // window the initial size stands in, which allows painting offscreen.
    if (m_hWndPaint && GetClientRect(m_hWndPaint, &rc))
        return SIZE{rc.right, rc.bottom};
    return m_szInitWindowSize;
}

void CPaintManagerUI::SetInitSize(int cx, int cy)
{
    m_szInitWindowSize = SIZE{cx, cy};
    // The window follows the initial size only until a tree is attached; later calls just store
    // the value.
    if (!m_root && m_hWndPaint && cx > 0 && cy > 0)
        SetWindowPos(m_hWndPaint, nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

// ---- Controls -------------------------------------------------------------------------------------------

bool CPaintManagerUI::AttachDialog(std::unique_ptr<CControlUI> root)
{
    if (!root)
        return false;
    // The popup closes first, while the control that owns it still exists.
    SetPopup(nullptr);
    m_pFocus = m_pEventHover = m_pEventClick = nullptr;
    // The old tree is destroyed while m_root is null, so its controls cannot reach a
    // half-destroyed tree through the manager.
    std::unique_ptr<CControlUI> old = std::move(m_root);
    old.reset();
    m_root = std::move(root);
    m_root->SetManager(this, nullptr, true);
    NeedUpdate();
    return true;
}

bool CPaintManagerUI::InitControls(CControlUI* pControl, CControlUI*)
{
    if (!pControl)
        return false;
    pControl->DoInit();
    return true;
}

// Drops the manager's references to one control: focus, hover, press, popup and timers. It
// compares this exact pointer, so each control of a subtree needs its own call. No leave or
// killfocus event is sent, as the control is going away.
void CPaintManagerUI::ReapObjects(CControlUI* pControl)
{
    if (m_pFocus == pControl)
        m_pFocus = nullptr;
    if (m_pEventHover == pControl)
        m_pEventHover = nullptr;
    if (m_pEventClick == pControl)
        m_pEventClick = nullptr;
    // The pointer is just cleared, without ClosePopup, because the popup's owner is the control
    // being removed.
    if (m_pPopup && m_pPopup->GetPopupOwner() == pControl)
        m_pPopup = nullptr;
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->control == pControl) {
            ::DuiLib::KillTimer(m_hWndPaint, it->key);
            // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
}

CControlUI* CPaintManagerUI::FindControl(const std::wstring& name) const
{
    return FindSubControlByName(m_root.get(), name);
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const
{
    return FindSubControlByPoint(m_root.get(), pt);
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, const std::wstring& name) const
{
    if (!parent || name.empty())
        return nullptr;
    return parent->FindControl(
        [&name](CControlUI* c, void*) -> CControlUI* { return c->GetName() == name ? c : nullptr; }, nullptr,
        UIFIND_ALL | UIFIND_ME_FIRST);
}

CControlUI* CPaintManagerUI::FindSubControlByPoint(CControlUI* parent, POINT pt) const
{
    if (!parent)
        return nullptr;
    // Hit testing compares positions, so a pending layout is done first; otherwise the point would
    // be checked against old places.
    const_cast<CPaintManagerUI*>(this)->UpdateLayout();
    // The callback accepts whatever it is offered; the flags and the point do the choosing.
    return parent->FindControl([](CControlUI* c, void*) -> CControlUI* { return c; }, &pt,
                               UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

void CPaintManagerUI::Invalidate()
{
    if (m_hWndPaint)
        InvalidateRect(m_hWndPaint, nullptr, false);
}

// The rectangle is ignored and the whole client area is marked for repainting.
void CPaintManagerUI::Invalidate(const RECT&)
{
    Invalidate();
}

void CPaintManagerUI::UpdateLayout()
{
    if (!m_root)
        return;
    SIZE size = GetClientSize();
    RECT client{0, 0, size.cx, size.cy};
    if (m_bUpdateNeeded || !(m_root->GetPos() == client)) {
        // Cleared before the layout runs, so that a request raised during SetPos is kept for the
        // next pass.
        m_bUpdateNeeded = false;
        m_root->SetPos(client, false);
    }
}

// ---- Notifications --------------------------------------------------------------------------------------

bool CPaintManagerUI::AddNotifier(INotifyUI* pNotifier)
{
    // Refuses null and duplicates, so a receiver hears each notification once however often it is
    // added.
    if (!pNotifier || std::find(m_notifiers.begin(), m_notifiers.end(), pNotifier) != m_notifiers.end())
        return false;
    m_notifiers.push_back(pNotifier);
    return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* pNotifier)
{
    auto it = std::find(m_notifiers.begin(), m_notifiers.end(), pNotifier);
    if (it == m_notifiers.end())
        return false;
    m_notifiers.erase(it);
    return true;
}

void CPaintManagerUI::SendNotify(CControlUI* pControl, const std::wstring& type, WPARAM wParam, LPARAM lParam)
{
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = pControl;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotify(msg);
}

void CPaintManagerUI::SendNotify(TNotifyUI& msg)
{
    // Position and time are filled in here and overwrite what the caller put there.
    msg.ptMouse = m_ptLastMouse;
    msg.dwTimestamp = Now();
    // A copy: a receiver may unregister itself while it is notified.
    std::vector<INotifyUI*> notifiers = m_notifiers;
    for (INotifyUI* notifier : notifiers)
        notifier->Notify(msg);
}

bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* pFilter)
{
    // These filters see a message before those in m_filters; null and duplicates are refused here
    // as well.
    if (!pFilter || std::find(m_preFilters.begin(), m_preFilters.end(), pFilter) != m_preFilters.end())
        return false;
    m_preFilters.push_back(pFilter);
    return true;
}

bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* pFilter)
{
    auto it = std::find(m_preFilters.begin(), m_preFilters.end(), pFilter);
    if (it == m_preFilters.end())
        return false;
    m_preFilters.erase(it);
    return true;
}

bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* pFilter)
{
    if (!pFilter || std::find(m_filters.begin(), m_filters.end(), pFilter) != m_filters.end())
        return false;
    m_filters.push_back(pFilter);
    return true;
}

bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* pFilter)
{
    auto it = std::find(m_filters.begin(), m_filters.end(), pFilter);
    if (it == m_filters.end())
        return false;
    m_filters.erase(it);
    return true;
}

bool CPaintManagerUI::SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse)
{
    if (!m_hWndPaint || !pControl)
        return false;
    // Setting a timer that the control already has keeps its key and only changes the interval.
    for (auto& t : m_timers)
        if (t.control == pControl && t.id == nTimerID)
            return ::DuiLib::SetTimer(m_hWndPaint, t.key, uElapse) != 0;
    // Controls choose their ids independently, so two of them may both use 1. The window's timers
    // need distinct numbers, hence a key per pair; WM_TIMER uses it to find the control and its
    // own id again.
    UINT_PTR key = m_nextTimerKey++;
    m_timers.push_back(_tagControlTimer{pControl, nTimerID, key});
    return ::DuiLib::SetTimer(m_hWndPaint, key, uElapse) != 0;
}

bool CPaintManagerUI::KillTimer(CControlUI* pControl, UINT nTimerID)
{
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->control == pControl && it->id == nTimerID) {
            ::DuiLib::KillTimer(m_hWndPaint, it->key);
            m_timers.erase(it);
            return true;
        }
    }
    return false;
}

// ---- Resources ------------------------------------------------------------------------------------------

void CPaintManagerUI::AddFont(int id, const std::wstring& name, int size, bool bold, bool underline, bool italic,
                              bool isDefault)
{
    // An id already in the table is overwritten, so the last definition wins.
    TFontInfo& font = m_fonts[id];
    font.sFontName = name;
    font.iSize = size > 0 ? size : 12;
    font.bBold = bold;
    font.bUnderline = underline;
    font.bItalic = italic;
    // The first font added becomes the default until another is marked as such: after fonts 3 and
    // 5, with neither marked, the default is 3.
    if (isDefault || m_defaultFontId < 0 || !m_fonts.count(m_defaultFontId))
        m_defaultFontId = id;
    Invalidate();
}

HFONT CPaintManagerUI::GetFont(int id) const
{
    auto it = m_fonts.find(id);
    // Negative ids, such as the -1 a label starts with, and unknown ids get the default font, then
    // the built-in one, so the result is never null.
    if (id >= 0 && it != m_fonts.end())
        return &it->second;
    auto def = m_fonts.find(m_defaultFontId);
    if (def != m_fonts.end())
        return &def->second;
    return &m_builtinFont;
}

const TImageInfo* CPaintManagerUI::GetImage(const std::wstring& file)
{
    auto it = m_images.find(file);
    if (it != m_images.end())
        return &it->second;
    // Failures are remembered by name, so a missing or broken picture is not read again at each
    // paint.
    if (m_imageFaults.count(file))
        return nullptr;
    if (!IsSafeResourceName(file)) {
        m_imageFaults.emplace(file, WideToUtf8(file) + ": lies outside the skin folder");
        return nullptr;
    }
    std::string error;
    cairo_surface_t* surface = LoadPngFile(WideToUtf8(GetResourcePath() + file), error);
    if (!surface) {
        m_imageFaults.emplace(file, error);
        return nullptr;
    }
    TImageInfo info;
    info.surface = surface;
    info.nX = cairo_image_surface_get_width(surface);
    info.nY = cairo_image_surface_get_height(surface);
    // The map owns the surface until the destructor runs; callers must not destroy it.
    return &m_images.emplace(file, info).first->second;
}

namespace {

struct _tagPngSource {
    const std::string* bytes;
    size_t offset;
};

// Feeds cairo's PNG reader from memory. It delivers the full length or fails: with 10 bytes left
// and 20 asked for, nothing is copied. The offset never passes the size, so the subtraction cannot
// wrap.
cairo_status_t ReadPngBytes(void* closure, unsigned char* data, unsigned int length)
{
    auto* source = static_cast<_tagPngSource*>(closure);
    if (source->bytes->size() - source->offset < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, source->bytes->data() + source->offset, length);
    source->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

cairo_surface_t* CPaintManagerUI::LoadPngFile(const std::string& path, std::string& error, E_READ_FAULT* readFault,
                                              std::string* pictureFault)
{
    std::string bytes;
    E_READ_FAULT fault = ReadRegularFile(path, kMaxImageBytes, bytes, error);
    // Reported on success as well, so a caller can tell a file that could not be read from a
    // picture that was refused; pictureFault is set only in the second case.
    if (readFault)
        *readFault = fault;
    if (fault != READ_OK)
        return nullptr;
    auto refuse = [&](const std::string& why, const std::string& detail) -> cairo_surface_t* {
        if (pictureFault)
            *pictureFault = why;
        error = path + ": " + why + (detail.empty() ? "" : " (" + detail + ")");
        return nullptr;
    };
    // The header tells the decoded size; a picture too large to hold is refused before it is decoded.
    _tagPngHeader header;
    std::string headerFault;
    if (!ReadPngHeader(bytes, header, headerFault))
        return refuse("not a readable PNG file", headerFault);
    std::string sizeFault = PictureSizeFault(header);
    if (!sizeFault.empty())
        return refuse(sizeFault, "");
    _tagPngSource source{&bytes, 0};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(&ReadPngBytes, &source);
    // Cairo reports failure through the status of the surface it returns, not by a null pointer.
    // The status text is fetched before the surface is destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        std::string status = cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return refuse("not a readable PNG file", status);
    }
    // The caller owns the surface and must destroy it.
    return surface;
}

// ---- Messages and painting ------------------------------------------------------------------------------

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes)
{
    // Each filter list is copied before the loop, so a filter may remove itself while it runs. The
    // first one that sets handled ends the processing, and its result becomes the message's.
    for (std::vector<IMessageFilterUI*> filters = m_preFilters; IMessageFilterUI* f : filters) {
        bool handled = false;
        LRESULT r = f->MessageHandler(uMsg, wParam, lParam, handled);
        if (handled) {
            lRes = r;
            return true;
        }
    }
    for (std::vector<IMessageFilterUI*> filters = m_filters; IMessageFilterUI* f : filters) {
        bool handled = false;
        LRESULT r = f->MessageHandler(uMsg, wParam, lParam, handled);
        if (handled) {
            lRes = r;
            return true;
        }
    }
    lRes = 0;
    switch (uMsg) {
    case WM_PAINT: {
        RECT rc;
        // Repaints just the damaged rectangle when the window system knows one, otherwise
        // everything.
        cairo_surface_t* picture =
            m_hWndPaint && WindowSystem::GetPaintRect(m_hWndPaint, &rc) ? PaintNow(rc) : PaintNow();
        if (picture && m_hWndPaint)
            WindowSystem::Present(m_hWndPaint, picture);
        return true;
    }
    case WM_SIZE:
        if (m_pPopup)
            m_pPopup->ClosePopup();
        NeedUpdate();
        // Returning false leaves the message open for further handling by the caller.
        return false;
    case WM_CLOSE:
        if (m_pPopup)
            m_pPopup->ClosePopup();
        return false;
    case WM_TIMER:
        for (const auto& t : m_timers) {
            if (t.key == wParam) {
                TEventUI event;
                event.Type = UIEVENT_TIMER;
                event.pSender = t.control;
                event.wParam = t.id;
                t.control->DoEvent(event);
                // Returns at once, because the handler may have started or killed timers, which
                // invalidates the iteration over m_timers.
                return true;
            }
        }
        return false;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_MOUSELEAVE:
        DispatchMouse(uMsg, wParam, lParam);
        return true;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        return DispatchKey(uMsg, wParam, lParam);
    default:
        return false;
    }
}

void CPaintManagerUI::ApplyRegionMask(cairo_surface_t* surface, const RECT* clip) const
{
    _tagRegion region;
    if (m_hWndPaint) {
        if (!WindowSystem::GetRegion(m_hWndPaint, &region))
            return;
    } else {
        // Without a window (offscreen review pictures) the layout's round corners shape the picture.
        if (m_szRoundCorner.cx <= 0 || m_szRoundCorner.cy <= 0)
            return;
        // A region's right and bottom lie one past the shape, so 1 is added here and taken off
        // again below: a picture 300 wide gives 301, then 300.
        region.rc = RECT{0, 0, cairo_image_surface_get_width(surface) + 1, cairo_image_surface_get_height(surface) + 1};
        region.ellipseWidth = m_szRoundCorner.cx;
        region.ellipseHeight = m_szRoundCorner.cy;
    }
    cairo_t* cr = cairo_create(surface);
    // Masking an area twice would thin the region's soft edge again, so a partial paint masks only itself.
    if (clip) {
        cairo_rectangle(cr, clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top);
        cairo_clip(cr);
    }
    // DEST_IN keeps the picture in proportion to the alpha of what is drawn over it. Filling the
    // opaque round rectangle therefore leaves the inside as it is and makes the corners
    // transparent.
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
    RECT inside{region.rc.left, region.rc.top, region.rc.right - 1, region.rc.bottom - 1};
    CRenderEngine::FillRoundRect(cr, inside, region.ellipseWidth, region.ellipseHeight, 0xFF000000);
    cairo_destroy(cr);
}

bool CPaintManagerUI::BackBufferFits(const SIZE& size, BYTE*& pixels, int& stride)
{
    stride = 0;
    pixels = m_hWndPaint ? WindowSystem::WindowPixels(m_hWndPaint, size.cx, size.cy, &stride) : nullptr;
    // The window's memory can be drawn into only if its rows are laid out as cairo expects;
    // otherwise pixels becomes null and the manager uses a surface of its own.
    if (pixels && stride != cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, size.cx))
        pixels = nullptr;
    // The buffer is reusable only while both its size and the memory beneath it are unchanged. The
    // outputs pixels and stride tell PaintNow what to build when it is not.
    return m_backBuffer && pixels == m_backBufferPixels && cairo_image_surface_get_width(m_backBuffer) == size.cx &&
           cairo_image_surface_get_height(m_backBuffer) == size.cy;
}

cairo_surface_t* CPaintManagerUI::PaintNow()
{
    SIZE size = GetClientSize();
    if (size.cx <= 0 || size.cy <= 0)
        return nullptr;
    BYTE* pixels = nullptr;
    int stride = 0;
    if (!BackBufferFits(size, pixels, stride)) {
        if (m_backBuffer)
            cairo_surface_destroy(m_backBuffer);
        // Painting straight into the window's memory spares a second copy of the picture (and the copy on
        // every paint); the picture is the same, alpha included, as captures read it from here.
        m_backBuffer = pixels ? cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, size.cx, size.cy, stride)
                              : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.cx, size.cy);
        m_backBufferPixels = pixels;
    }
    // Controls must have their final places before they are drawn.
    UpdateLayout();
    RECT client{0, 0, size.cx, size.cy};
    PaintInto(client);
    ApplyRegionMask(m_backBuffer);
    // Cairo may hold back drawing, so it is flushed before others read the pixels.
    cairo_surface_flush(m_backBuffer);
    return m_backBuffer;
}

cairo_surface_t* CPaintManagerUI::PaintNow(const RECT& rc)
{
    SIZE size = GetClientSize();
    RECT client{0, 0, size.cx, size.cy}, area;
    BYTE* pixels = nullptr;
    int stride = 0;
    // A partial paint is valid only over an up-to-date picture. A pending layout, a new client
    // size or a buffer that no longer fits leads to a full paint.
    if (m_bUpdateNeeded || (m_root && !(m_root->GetPos() == client)) || !BackBufferFits(size, pixels, stride))
        return PaintNow();
    // Nothing visible is damaged, so the existing picture is returned as it is.
    if (!IntersectRect(&area, &rc, &client))
        return m_backBuffer;
    PaintInto(area);
    ApplyRegionMask(m_backBuffer, &area);
    cairo_surface_flush(m_backBuffer);
    return m_backBuffer;
}

void CPaintManagerUI::PaintInto(const RECT& rc)
{
    cairo_t* cr = cairo_create(m_backBuffer);
    cairo_rectangle(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    cairo_clip(cr);
    // The area is emptied first, because drawing with OVER would blend translucent parts with the
    // previous picture. The clip limits the clearing to rc.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (m_root)
        m_root->DoPaint(cr, rc);
    // The ring is drawn over the controls and the popup over both.
    PaintFocusRing(cr);
    if (m_pPopup)
        m_pPopup->PaintPopup(cr);
    cairo_destroy(cr);
}

bool CPaintManagerUI::SaveToPng(const std::string& path)
{
    // Always a full paint; without a client area there is no picture and the result is false.
    cairo_surface_t* picture = PaintNow();
    return picture && cairo_surface_write_to_png(picture, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

} // namespace DuiLib
