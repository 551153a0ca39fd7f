/*
 * Gathers the machine type and register state of a thread that took a signal, in the structures a
 * core file's notes use. The general registers come from the ucontext_t saved at the signal, so
 * they describe the interrupted code and not the handler. Thread and process ids, and on x86-64
 * the thread pointer, are asked of the kernel at call time, which ties FillThreadStatus to running
 * on the very thread it describes. An architecture without its own branch gets machine 0 and no
 * registers.
 */
#include "platform/linux/CoreFileParts.h"

#include <cstring>
#include <elf.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <asm/prctl.h>
#endif

uint16_t CoreElfMachine()
{
#if defined(__x86_64__)
    return EM_X86_64;
#elif defined(__aarch64__)
    return EM_AARCH64;
#else
    return 0;
#endif
}

// Fields not assigned here keep the caller's values, pr_reg included on an architecture without a
// branch below. A null info gives zero for the code and errno, but context is dereferenced and
// must not be null.
void FillThreadStatus(prstatus_t& status, int signal, const siginfo_t* info, const ucontext_t* context)
{
    status.pr_info.si_signo = signal;
    status.pr_info.si_code = info ? info->si_code : 0;
    status.pr_info.si_errno = info ? info->si_errno : 0;
    status.pr_cursig = static_cast<short>(signal);
    sigset_t pending;
    // pr_sigpend is a single word while sigset_t is larger, so the size of the destination limits
    // the copy to the first signals of the set.
    if (sigpending(&pending) == 0)
        std::memcpy(&status.pr_sigpend, &pending, sizeof status.pr_sigpend);
    // uc_sigmask is the mask from before the handler ran; asking for the current mask would return
    // the one the handler itself runs under.
    std::memcpy(&status.pr_sighold, &context->uc_sigmask, sizeof status.pr_sighold);
    status.pr_pid = static_cast<pid_t>(syscall(SYS_gettid));
    status.pr_ppid = getppid();
    status.pr_pgrp = getpgrp();
    status.pr_sid = getsid(0);

#if defined(__x86_64__)
    const greg_t* g = context->uc_mcontext.gregs;
    user_regs_struct r{};
    r.r15 = static_cast<unsigned long long>(g[REG_R15]);
    r.r14 = static_cast<unsigned long long>(g[REG_R14]);
    r.r13 = static_cast<unsigned long long>(g[REG_R13]);
    r.r12 = static_cast<unsigned long long>(g[REG_R12]);
    r.rbp = static_cast<unsigned long long>(g[REG_RBP]);
    r.rbx = static_cast<unsigned long long>(g[REG_RBX]);
    r.r11 = static_cast<unsigned long long>(g[REG_R11]);
    r.r10 = static_cast<unsigned long long>(g[REG_R10]);
    r.r9 = static_cast<unsigned long long>(g[REG_R9]);
    r.r8 = static_cast<unsigned long long>(g[REG_R8]);
    r.rax = static_cast<unsigned long long>(g[REG_RAX]);
    r.rcx = static_cast<unsigned long long>(g[REG_RCX]);
    r.rdx = static_cast<unsigned long long>(g[REG_RDX]);
    r.rsi = static_cast<unsigned long long>(g[REG_RSI]);
    r.rdi = static_cast<unsigned long long>(g[REG_RDI]);
    r.orig_rax = ~0ull; // not stopped inside a system call
    r.rip = static_cast<unsigned long long>(g[REG_RIP]);
    r.eflags = static_cast<unsigned long long>(g[REG_EFL]);
    r.rsp = static_cast<unsigned long long>(g[REG_RSP]);
    // The kernel packs cs, gs, fs and ss into one word of the signal frame.
    auto segments = static_cast<unsigned long long>(g[REG_CSGSFS]);
    // Each selector is 16 bits, cs lowest. For example 0x002B000000000033 gives cs 0x33, gs 0, fs
    // 0 and ss 0x2B.
    r.cs = segments & 0xFFFF;
    r.gs = (segments >> 16) & 0xFFFF;
    r.fs = (segments >> 32) & 0xFFFF;
    r.ss = (segments >> 48) & 0xFFFF;
    if (r.ss == 0)
        r.ss = 0x2B; // the user data segment; older kernels did not save ss
    // The handler runs on the faulting thread, so its thread pointer is the faulting thread's.
    unsigned long fsBase = 0;
    // The saved gregs hold the fs selector but not its base, hence the system call; if it fails,
    // fs_base stays 0 from the initialisation of r.
    if (syscall(SYS_arch_prctl, ARCH_GET_FS, &fsBase) == 0)
        r.fs_base = fsBase;
    static_assert(sizeof r == sizeof status.pr_reg);
    std::memcpy(&status.pr_reg, &r, sizeof r);
#elif defined(__aarch64__)
    const mcontext_t& m = context->uc_mcontext;
    user_regs_struct r{};
    // These are x0 to x30; the stack pointer is no numbered register and is copied separately.
    for (int i = 0; i < 31; ++i)
        r.regs[i] = m.regs[i];
    r.sp = m.sp;
    r.pc = m.pc;
    r.pstate = m.pstate;
    static_assert(sizeof r == sizeof status.pr_reg);
    std::memcpy(&status.pr_reg, &r, sizeof r);
#endif
}

size_t ThreadFpRegisters(const ucontext_t* context, const void*& data)
{
#if defined(__x86_64__)
    // The signal frame's FXSAVE area has the layout of NT_FPREGSET.
    static_assert(sizeof(*context->uc_mcontext.fpregs) == sizeof(user_fpregs_struct));
    // This points into the signal context without copying, so data is valid only as long as that
    // context is. The pointer may be null, which is reported as size 0.
    data = context->uc_mcontext.fpregs;
    return data ? sizeof(user_fpregs_struct) : 0;
#else
    (void)context;
    data = nullptr;
    return 0;
#endif
}
