#pragma once
// CToolkitContext: the toolkit's state for one program, in one object: the message queue with the windows'
// timers, the window table, the loops' state and the control registry.
//
// The program makes one on its user-interface thread before its first window and keeps it until every
// window is destroyed and every thread that posts to its windows has been joined; app/ holds it in the run
// (declared before anything that owns windows or posting threads, so it is destroyed after them), registers
// the controls of the libraries above the toolkit into Controls(), and hands Controls() to what builds
// layouts. Tools and tests that make none get a process-wide one on first use (Current).
//
// The Win32-shaped services (PostMessage, SetTimer, CreateWindow through CWindowWnd::Create, the message
// loops, ...) stand for the system's own services and work on the current context; everything else takes
// what it uses by reference.
#include "toolkit/MessageQueue.h"
#include "toolkit/UIControlRegistry.h"
#include "toolkit/WindowTable.h"

namespace DuiLib {

class CToolkitContext {
public:
    // Makes this the current context until it is destroyed (contexts nest: the one it replaces is current
    // again afterwards). User-interface thread.
    CToolkitContext();
    // Every window of the context must be destroyed and every thread posting to it joined. Contexts end in
    // the reverse order of their making. User-interface thread.
    ~CToolkitContext();
    CToolkitContext(const CToolkitContext&) = delete;
    CToolkitContext& operator=(const CToolkitContext&) = delete;

    // Posted messages and timers; any thread (CMessageQueue states each operation's thread).
    CMessageQueue& Queue() { return m_queue; }
    // The windows' records; user-interface thread only.
    WindowTable::_tagWindowTable& Windows() { return m_windows; }
    // The loops' idle hook and quit note; user-interface thread only.
    _tagLoopState& Loop() { return m_loop; }
    // The control classes layouts may name; any thread.
    CControlRegistry& Controls() { return m_controls; }

    // The context the services work on: the most recently made one still alive, else a process-wide one made
    // on first use (for tools and tests that make none). Any thread; a thread other than the user-interface
    // thread may use only its Queue().
    static CToolkitContext& Current();

private:
    CMessageQueue m_queue;
    WindowTable::_tagWindowTable m_windows{m_queue};
    _tagLoopState m_loop;
    CControlRegistry m_controls;
    CToolkitContext* m_previous;
};

} // namespace DuiLib
