// Preloaded into every 32-bit Wine process run under qemu-i386 (through the
// private root's /etc/ld.so.preload). It mends two ways in which the emulator
// differs from a real kernel and which break Wine:
//
// 1. qemu leaves the trap number in a signal's saved context at -1, and Wine
//    tells a page fault from a protection fault or a breakpoint by it. The
//    fault handlers Wine installs are wrapped, and the trap number is filled
//    in from the signal and its si_code as the kernel would.
// 2. qemu keeps one GDT for the whole process, so the TLS descriptor behind
//    %gs holds the base of whichever thread was created last; any reload of
//    %gs (a signal's return, Wine's own handlers) then hands a thread another
//    thread's TLS. Each thread is given an LDT descriptor of its own with the
//    same base instead, and %gs switched to it. Entries below 512 are ours:
//    Wine keeps its own LDT entries (the TEB behind %fs) at 512 and above when
//    %gs is an LDT selector, and it is kept from taking a GDT entry for %fs.
//
// Built freestanding with the host compiler's -m32: no 32-bit C library or
// headers are needed to build it; libc's functions are found at run time.

typedef unsigned int u32;
typedef __SIZE_TYPE__ size_t;

#define RTLD_NEXT ((void*)-1l)
void* dlsym(void* handle, const char* name);
int* __errno_location(void);
int sched_yield(void);
int pthread_key_create(unsigned* key, void (*destructor)(void*));
int pthread_setspecific(unsigned key, const void* value);

// --- 1. Trap numbers ------------------------------------------------------

enum { SIGILL = 4, SIGTRAP = 5, SIGBUS = 7, SIGFPE = 8, SIGSEGV = 11, kSignals = 65 };
enum { SA_SIGINFO = 4 };
enum { REG_TRAPNO = 12 };

typedef struct {
  int si_signo, si_errno, si_code;
} siginfo_head;

// glibc's i386 struct sigaction.
typedef struct {
  void (*handler)(int, siginfo_head*, void*);
  u32 mask[32];
  int flags;
  void (*restorer)(void);
} linux_sigaction;

// glibc's i386 ucontext_t up to the saved registers.
typedef struct {
  u32 flags;
  void* link;
  void* stack_sp;
  int stack_flags;
  size_t stack_size;
  int gregs[19];
} ucontext_head;

typedef int (*sigaction_fn)(int, const linux_sigaction*, linux_sigaction*);
static void (*volatile wine_handlers[kSignals])(int, siginfo_head*, void*);

// The trap number a real kernel would have saved for this signal.
static int KernelTrap(int signal, int code) {
  switch (signal) {
    case SIGSEGV:
      return code == 1 || code == 2 ? 14 : 13;  // SEGV_MAPERR, SEGV_ACCERR: page fault
    case SIGBUS:
      return 14;
    case SIGILL:
      return 6;
    case SIGFPE:
      return code == 1 ? 0 : code == 2 ? 4 : 16;  // FPE_INTDIV, FPE_INTOVF, x87/SSE
    case SIGTRAP:
      return code == 1 ? 3 : 1;  // TRAP_BRKPT, else single step
  }
  return -1;
}

static int IsFault(int signal) {
  return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE || signal == SIGTRAP;
}

static void FaultTrampoline(int signal, siginfo_head* info, void* context) {
  ucontext_head* uc = (ucontext_head*)context;
  if (uc && (u32)uc->gregs[REG_TRAPNO] >= 32) uc->gregs[REG_TRAPNO] = KernelTrap(signal, info ? info->si_code : 0);
  wine_handlers[signal](signal, info, context);
}

int sigaction(int signal, const linux_sigaction* action, linux_sigaction* old) {
  static sigaction_fn next;
  if (!next) next = (sigaction_fn)dlsym(RTLD_NEXT, "sigaction");
  if (signal <= 0 || signal >= kSignals || !IsFault(signal)) return next(signal, action, old);

  linux_sigaction ours;
  const linux_sigaction* given = action;
  void (*previous)(int, siginfo_head*, void*) = wine_handlers[signal];
  if (action && (action->flags & SA_SIGINFO) && (size_t)action->handler > 1) {
    ours = *action;
    ours.handler = FaultTrampoline;
    given = &ours;
  }
  if (action) wine_handlers[signal] = given == &ours ? action->handler : 0;
  const int result = next(signal, given, old);
  if (result != 0 && action) wine_handlers[signal] = previous;
  if (result == 0 && old && old->handler == FaultTrampoline) old->handler = previous;
  return result;
}

// --- 2. One TLS descriptor per thread --------------------------------------

// The kernel's struct user_desc.
typedef struct {
  u32 entry_number, base_addr, limit;
  u32 seg_32bit : 1, contents : 2, read_exec_only : 1, limit_in_pages : 1, seg_not_present : 1, useable : 1;
} user_desc;

enum { SYS_modify_ldt = 123, SYS_rt_sigprocmask = 175, SYS_set_thread_area = 243, ENOSYS = 38, kOurEntries = 512 };

static int RawSyscall4(int number, u32 a, u32 b, u32 c, u32 d) {
  int result;
  __asm__ volatile("int $0x80" : "=a"(result) : "0"(number), "b"(a), "c"(b), "d"(c), "S"(d) : "memory");
  return result;
}
static int RawSyscall3(int number, u32 a, u32 b, u32 c) { return RawSyscall4(number, a, b, c, 0); }

static u32 Gs(void) {
  u32 gs;
  __asm__ volatile("movl %%gs, %0" : "=r"(gs));
  return gs & 0xFFFF;
}
static void LoadGs(u32 selector) { __asm__ volatile("movl %0, %%gs" : : "r"(selector) : "memory"); }
// glibc keeps a pointer to the thread's own control block at %gs:0: the TLS base.
static u32 TlsBase(void) {
  u32 base;
  __asm__ volatile("movl %%gs:0, %0" : "=r"(base));
  return base;
}

static u32 Descriptor(user_desc* desc, u32 entry, u32 base) {
  desc->entry_number = entry;
  desc->base_addr = base;
  desc->limit = 0xFFFFF;
  desc->seg_32bit = 1;
  desc->contents = 0;
  desc->read_exec_only = 0;
  desc->limit_in_pages = 1;
  desc->seg_not_present = 0;
  desc->useable = 1;
  return 0;
}

static volatile char entry_used[kOurEntries];
static u32 next_entry = 1;
static u32 gdt_tls_selector;  // glibc's own GDT selector, used while a thread is created
static volatile int create_lock;
static unsigned exit_key;
static int mended;

static void Lock(volatile int* lock) {
  while (__sync_lock_test_and_set(lock, 1)) sched_yield();
}
static void Unlock(volatile int* lock) { __sync_lock_release(lock); }

// Round robin, so that an entry freed by an ending thread is reused only long after.
static int TakeEntry(void) {
  for (u32 tried = 1; tried < kOurEntries; ++tried) {
    const u32 entry = next_entry;
    next_entry = next_entry + 1 < kOurEntries ? next_entry + 1 : 1;
    if (!entry_used[entry]) {
      entry_used[entry] = 1;
      return (int)entry;
    }
  }
  return -1;
}

// Moves the calling thread's %gs to an LDT entry with its current TLS base.
static int MoveGsToLdt(void) {
  user_desc desc;
  const int entry = TakeEntry();
  if (entry < 0) return -1;
  Descriptor(&desc, (u32)entry, TlsBase());
  if (RawSyscall3(SYS_modify_ldt, 0x11, (u32)&desc, sizeof desc) != 0) {
    entry_used[entry] = 0;
    return -1;
  }
  LoadGs(((u32)entry << 3) | 7);
  return entry;
}

static void ThreadEnded(void* entry) { entry_used[(u32)entry] = 0; }

typedef struct {
  void* (*start)(void*);
  void* argument;
  volatile int moved;
} thread_start;

static void* ThreadTrampoline(void* given) {
  thread_start* start = (thread_start*)given;
  void* (*routine)(void*) = start->start;
  void* argument = start->argument;
  const int entry = MoveGsToLdt();
  start->moved = entry < 0 ? -1 : 1;  // the creator may free `start` from here on
  if (entry > 0) pthread_setspecific(exit_key, (void*)(size_t)entry);
  return routine(argument);
}

typedef int (*pthread_create_fn)(void*, const void*, void* (*)(void*), void*);

int pthread_create(void* thread, const void* attributes, void* (*routine)(void*), void* argument) {
  static pthread_create_fn next;
  if (!next) next = (pthread_create_fn)dlsym(RTLD_NEXT, "pthread_create");
  if (!mended) return next(thread, attributes, routine, argument);

  thread_start start = {routine, argument, 0};
  // glibc gives the new thread the GDT entry that %gs names: name glibc's own
  // again, holding this thread's base, while the thread is made. The lock is
  // kept until the new thread has moved to its LDT entry, so no one else
  // changes the GDT entry under it. Signals are blocked in between (a return
  // from one would reload %gs), as glibc blocks them around the clone.
  Lock(&create_lock);
  u32 blocked[2] = {~0u, ~0u}, saved[2];
  RawSyscall4(SYS_rt_sigprocmask, 0 /* SIG_BLOCK */, (u32)blocked, (u32)saved, sizeof blocked);
  const u32 ldt_selector = Gs();
  user_desc desc;
  Descriptor(&desc, gdt_tls_selector >> 3, TlsBase());
  RawSyscall3(SYS_set_thread_area, (u32)&desc, 0, 0);
  LoadGs(gdt_tls_selector);
  const int result = next(thread, attributes, ThreadTrampoline, &start);
  LoadGs(ldt_selector);
  RawSyscall4(SYS_rt_sigprocmask, 2 /* SIG_SETMASK */, (u32)saved, 0, sizeof saved);
  if (result == 0)
    while (!start.moved) sched_yield();
  Unlock(&create_lock);
  return result;
}

// Wine asks for a GDT entry for %fs with entry_number -1; refused, Wine puts
// the TEB behind an LDT entry instead. Everything else goes through.
typedef long (*syscall_fn)(long, ...);
long syscall(long number, long a, long b, long c, long d, long e, long f) {
  static syscall_fn next;
  if (!next) next = (syscall_fn)dlsym(RTLD_NEXT, "syscall");
  if (mended && number == SYS_set_thread_area && a && ((user_desc*)a)->entry_number == ~0u) {
    *__errno_location() = ENOSYS;
    return -1;
  }
  return next(number, a, b, c, d, e, f);
}

__attribute__((constructor)) static void MendProcess(void) {
  const u32 gs = Gs();
  if ((gs & 4) || gs == 0) return;  // not glibc's GDT TLS: nothing to mend
  gdt_tls_selector = gs;
  if (pthread_key_create(&exit_key, ThreadEnded) != 0) return;
  if (MoveGsToLdt() < 0) return;
  mended = 1;
}
