/*
 * Records lock, wait, yield and sleep calls made by marked threads, keyed by where they were
 * called from, so that a check can tell which locks a render path takes and whether any of them
 * had to wait. The executable defines the pthread mutex, read-write lock, spin lock, condition and
 * semaphore functions plus the yield and sleep calls, so every library's calls reach these first;
 * each one notes the call and then forwards to the C library. A note goes into a fixed table of
 * call paths (the stack frames inside the watched library), shared by all threads through atomics.
 * The expected order is watchLibrary, then ScopedWatching on the threads to watch, then collect,
 * which names the frames from each library's ELF symbol table, and reset before the next run.
 */
#include "LockWatch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <iterator>
#include <map>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <string>
#include <time.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Under AddressSanitizer or ThreadSanitizer the interposing functions below are not compiled, and
// isAvailable reports false.
#define LUMARIS_WATCH_LOCKS 0
#else
#define LUMARIS_WATCH_LOCKS 1
#endif

namespace
{
// The kind of call a path recorded; tryLock is the only kind collect reports as not blocking.
enum Kind
{
    mutexLock,
    readLock,
    writeLock,
    spinLock,
    conditionWait,
    semaphoreWait,
    yielding,
    sleeping,
    tryLock,
    numKinds
};

// Indexed by Kind, so its order must follow the enum's.
const char* const kindNames[numKinds] = {"mutex",     "read lock",      "write lock",
                                         "spin lock", "condition wait", "semaphore",
                                         "yield",     "sleep",          "try-lock"};

// Plain TLS in the executable needs no allocation of its own, so the primitives may read it anywhere.
__thread bool watchingThisThread = false;
// A fragment of a library's file name; while it is null, note keeps every frame of the stack.
std::atomic<const char*> watchedLibrary{nullptr};
// outsideLibrary counts watched calls with no frame in the watched library, dropped counts calls
// lost to a full table, and waitsRecorded totals the waits of all entries for getWaitCount.
std::atomic<std::int64_t> outsideLibrary{0}, dropped{0}, waitsRecorded{0};

// Only the first 16 frames inside the library are kept, so two paths that differ only deeper down
// share one entry.
constexpr int maxFrames = 16;

/** One call path; written once by the thread that met it first, counted by any. */
struct Entry
{
    // A writer fills the fields while the state is 1 and publishes them with a release store of 2;
    // readers take an entry only once they acquire 2.
    std::atomic<int> state{0}; // 0 free, 1 being written, 2 ready
    Kind kind = mutexLock;
    int numFrames = 0;
    void* frames[maxFrames]{};
    std::atomic<std::int64_t> calls{0}, waits{0};
};

// A static table, so recording a path never allocates from inside a lock call.
Entry entries[512];
// Keeps counting past the table's size when it is full, so every reader clamps it to 512.
std::atomic<int> numEntries{0};

// True when dladdr finds the object holding the address and that object's file name contains the
// fragment.
bool inLibrary (void* address, const char* library)
{
    Dl_info info{};
    return dladdr (address, &info) != 0 && info.dli_fname != nullptr
           && std::strstr (info.dli_fname, library) != nullptr;
}

// Looks for a published entry with the same kind and frames; otherwise claims the next slot. Two
// threads meeting the same new path at once each claim a slot, and collect then adds the two
// counts together under one site.
Entry* entryFor (Kind kind, void* const* frames, int numFrames)
{
    const int n = std::min (numEntries.load(), (int) std::size (entries));
    for (int i = 0; i < n; ++i)
    {
        auto& e = entries[i];
        if (e.state.load (std::memory_order_acquire) == 2 && e.kind == kind && e.numFrames == numFrames
            && std::memcmp (e.frames, frames, sizeof (void*) * (size_t) numFrames) == 0)
            return &e;
    }
    const int index = numEntries.fetch_add (1);
    // A full table returns null, and note counts the call as dropped.
    if (index >= (int) std::size (entries))
        return nullptr;
    auto& e = entries[index];
    e.state = 1;
    e.kind = kind;
    e.numFrames = numFrames;
    std::copy (frames, frames + numFrames, e.frames);
    e.state.store (2, std::memory_order_release);
    return &e;
}

/** Records a call of the watching thread under its call path inside the watched library. */
void note (Kind kind, bool waited)
{
    // The flag is thread-local, so threads that are not watched pay only this test.
    if (!watchingThisThread)
        return;
    // Cleared so that the locks taken by backtrace and dladdr come back here and return at once
    // instead of recursing.
    watchingThisThread = false; // the stack walk below takes locks and allocates of its own
    void* all[96];
    const int n = backtrace (all, (int) std::size (all));
    void* own[maxFrames];
    int numOwn = 0;
    const char* library = watchedLibrary.load();
    // Starts at 1 to leave out note's own frame; frames outside the watched library are left out
    // too.
    for (int i = 1; i < n && numOwn < maxFrames; ++i)
        if (library == nullptr || inLibrary (all[i], library))
            own[numOwn++] = all[i];
    // No frame in the library: the lock was taken by the host's own code only.
    if (numOwn == 0)
    {
        outsideLibrary.fetch_add (1, std::memory_order_relaxed);
    }
    else if (auto* e = entryFor (kind, own, numOwn))
    {
        e->calls.fetch_add (1, std::memory_order_relaxed);
        if (waited)
        {
            e->waits.fetch_add (1, std::memory_order_relaxed);
            waitsRecorded.fetch_add (1);
        }
    }
    else
    {
        dropped.fetch_add (1, std::memory_order_relaxed);
    }
    watchingThisThread = true;
}

/** The C library's own definition of an interposed function, found once. */
template <typename Function>
Function next (std::atomic<void*>& slot, const char* name)
{
    // The address is looked up on first use and cached; two threads that both find the slot empty
    // both look it up and store the same address.
    void* f = slot.load (std::memory_order_acquire);
    if (f == nullptr)
    {
        // RTLD_NEXT finds the next definition after this executable's, so calling it does not come
        // back into the interposer.
        f = dlsym (RTLD_NEXT, name);
        slot.store (f, std::memory_order_release);
    }
    return reinterpret_cast<Function> (f);
}

// For example, LUMARIS_NEXT (sem_wait) passes sem_waitSlot and "sem_wait" and returns a pointer of
// sem_wait's own type.
#define LUMARIS_NEXT(name) next<decltype (&::name)> (name##Slot, #name)

std::atomic<void*> pthread_mutex_lockSlot, pthread_mutex_trylockSlot, pthread_mutex_timedlockSlot,
    pthread_mutex_clocklockSlot, pthread_rwlock_rdlockSlot, pthread_rwlock_wrlockSlot,
    pthread_rwlock_tryrdlockSlot, pthread_rwlock_trywrlockSlot, pthread_rwlock_timedrdlockSlot,
    pthread_rwlock_timedwrlockSlot, pthread_rwlock_clockrdlockSlot, pthread_rwlock_clockwrlockSlot,
    pthread_spin_lockSlot, pthread_spin_trylockSlot, pthread_cond_waitSlot, pthread_cond_timedwaitSlot,
    pthread_cond_clockwaitSlot, sem_waitSlot, sem_trywaitSlot, sem_timedwaitSlot, sem_clockwaitSlot,
    sched_yieldSlot, nanosleepSlot, clock_nanosleepSlot, usleepSlot;

/** Tries first: a lock that is free is taken at once and counted; one that is held counts as a wait,
    and then the blocking call waits for it as usual. */
template <typename Try, typename Block>
int tryThenBlock (Kind kind, Try&& attempt, Block&& block)
{
    // An unwatched thread goes straight to the blocking call. A watched one tries first: 0 means
    // it now holds the lock and must not call block; any other result, such as a busy mutex, is
    // noted as a wait before block waits as usual.
    if (watchingThisThread)
    {
        // The attempt calls the C library's try function directly, so it is not counted a second
        // time as a try-lock.
        const int result = attempt();
        if (result == 0)
        {
            note (kind, false);
            return 0;
        }
        note (kind, true);
    }
    return block();
}

/** Symbols of one library from its file's symbol table (which a library not stripped keeps for its
    hidden functions too); read on the message thread only. */
class LibrarySymbols
{
public:
    // Reads the whole file; when any check fails the table stays empty, nameAt returns empty, and
    // describeFrame falls back to the file name and offset.
    explicit LibrarySymbols (const char* path)
    {
        juce::MemoryBlock data;
        if (!juce::File (path).loadFileAsData (data) || data.getSize() < sizeof (Elf64_Ehdr))
            return;
        const auto* bytes = static_cast<const char*> (data.getData());
        const auto size = data.getSize();
        Elf64_Ehdr header;
        std::memcpy (&header, bytes, sizeof (header));
        // Accepts only a 64-bit ELF file whose section headers fit inside the file; the count
        // check divides instead of multiplying so that it cannot overflow.
        if (std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
            || header.e_shentsize != sizeof (Elf64_Shdr) || header.e_shoff > size
            || (size - header.e_shoff) / sizeof (Elf64_Shdr) < header.e_shnum)
            return;
        std::vector<Elf64_Shdr> sections (header.e_shnum);
        std::memcpy (sections.data(), bytes + header.e_shoff, sizeof (Elf64_Shdr) * sections.size());
        for (const auto& table : sections)
        {
            // Only the full symbol table is read, which also lists local and hidden functions;
            // sh_link gives the index of its string table.
            if (table.sh_type != SHT_SYMTAB || table.sh_link >= sections.size())
                continue;
            const auto& strings = sections[table.sh_link];
            // Written as size minus offset so that a large offset cannot wrap around and pass.
            if (table.sh_offset > size || table.sh_size > size - table.sh_offset || strings.sh_offset > size
                || strings.sh_size > size - strings.sh_offset)
                continue;
            for (std::size_t i = 0; i < table.sh_size / sizeof (Elf64_Sym); ++i)
            {
                Elf64_Sym symbol;
                std::memcpy (&symbol, bytes + table.sh_offset + i * sizeof (Elf64_Sym), sizeof (symbol));
                // Keeps defined functions whose name offset lies inside the string table.
                if (ELF64_ST_TYPE (symbol.st_info) != STT_FUNC || symbol.st_value == 0
                    || symbol.st_name >= strings.sh_size)
                    continue;
                const char* name = bytes + strings.sh_offset + symbol.st_name;
                // Bounded by the string table's end in case the name has no terminator there.
                const auto length = strnlen (name, strings.sh_size - symbol.st_name);
                // A size of 0 becomes 1, so that an address equal to such a function's start still
                // finds it.
                functions.push_back ({symbol.st_value, std::max<std::uint64_t> (symbol.st_size, 1),
                                      std::string (name, length)});
            }
        }
        // Sorted by start address for nameAt's binary search.
        std::sort (functions.begin(), functions.end(),
                   [] (const Function& a, const Function& b) { return a.start < b.start; });
    }

    /** The demangled name of the function holding the offset from the library's base, or empty. */
    juce::String nameAt (std::uint64_t offset) const
    {
        // Finds the first function starting after the offset and steps back one. With functions at
        // 0x100 (size 0x40) and 0x200, offset 0x150 lands on 0x100, but 0x150 is at or past 0x140,
        // so the result is empty.
        auto it = std::upper_bound (functions.begin(), functions.end(), offset,
                                    [] (std::uint64_t o, const Function& f) { return o < f.start; });
        if (it == functions.begin())
            return {};
        --it;
        if (offset >= it->start + it->size)
            return {};
        int status = 0;
        // Names that are not mangled, such as C functions, fail to demangle and are returned as
        // they stand; the malloc'd result is freed here.
        char* demangled = abi::__cxa_demangle (it->name.c_str(), nullptr, nullptr, &status);
        const juce::String name (status == 0 && demangled != nullptr ? demangled : it->name.c_str());
        std::free (demangled);
        return name;
    }

private:
    struct Function
    {
        std::uint64_t start, size;
        std::string name;
    };
    std::vector<Function> functions;
};

juce::String describeFrame (void* frame, std::map<std::string, std::unique_ptr<LibrarySymbols>>& libraries)
{
    Dl_info info{};
    if (dladdr (frame, &info) == 0 || info.dli_fname == nullptr)
        return juce::String::toHexString ((juce::pointer_sized_int) frame);
    // A return address: the call itself is the byte before.
    const auto offset = (std::uint64_t) ((const char*) frame - (const char*) info.dli_fbase) - 1;
    // One table per file, read on that file's first frame and reused for every later frame within
    // the same collect.
    auto& symbols = libraries[info.dli_fname];
    if (symbols == nullptr)
        symbols = std::make_unique<LibrarySymbols> (info.dli_fname);
    const auto name = symbols->nameAt (offset);
    if (name.isNotEmpty())
        return name;
    // Without a symbol: the file's name plus the hex offset.
    return juce::File (info.dli_fname).getFileName() + "+0x"
           + juce::String::toHexString ((juce::int64) offset);
}

/** Functions that only wrap a lock, skipped when naming where a lock is taken. */
bool isLockPrimitive (const juce::String& name)
{
    // Only the text before the first parenthesis is compared, so a function that merely takes,
    // say, a std::unique_lock argument is not skipped.
    const auto qualified = name.upToFirstOccurrenceOf ("(", false, false);
    for (auto* primitive :
         {"juce::CriticalSection::", "juce::SpinLock::", "juce::WaitableEvent::", "juce::ReadWriteLock::",
          "juce::Thread::yield", "juce::Thread::sleep", "juce::GenericScoped",
          "std::mutex::", "std::recursive_mutex::", "std::unique_lock<", "std::lock_guard<",
          "std::condition_variable", "std::shared_mutex", "__gthread"})
        if (qualified.contains (primitive))
            return true;
    return false;
}
} // namespace

#if LUMARIS_WATCH_LOCKS
// C linkage, so these names match the C library's unmangled symbols.
extern "C"
{
    // Defined in the executable, these come first in symbol lookup for every library, the plug-in's
    // included; each forwards to the C library's own.
    int pthread_mutex_lock (pthread_mutex_t* m)
    {
        return tryThenBlock (
            mutexLock, [m] { return LUMARIS_NEXT (pthread_mutex_trylock) (m); },
            [m] { return LUMARIS_NEXT (pthread_mutex_lock) (m); });
    }

    int pthread_mutex_timedlock (pthread_mutex_t* m, const struct timespec* t)
    {
        return tryThenBlock (
            mutexLock, [m] { return LUMARIS_NEXT (pthread_mutex_trylock) (m); },
            [m, t] { return LUMARIS_NEXT (pthread_mutex_timedlock) (m, t); });
    }

    int pthread_mutex_clocklock (pthread_mutex_t* m, clockid_t c, const struct timespec* t)
    {
        return tryThenBlock (
            mutexLock, [m] { return LUMARIS_NEXT (pthread_mutex_trylock) (m); },
            [m, c, t] { return LUMARIS_NEXT (pthread_mutex_clocklock) (m, c, t); });
    }

    // A try never waits, so it is noted as a try-lock with no wait, whatever its result.
    int pthread_mutex_trylock (pthread_mutex_t* m)
    {
        const int result = LUMARIS_NEXT (pthread_mutex_trylock) (m);
        note (tryLock, false);
        return result;
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* l)
    {
        return tryThenBlock (
            readLock, [l] { return LUMARIS_NEXT (pthread_rwlock_tryrdlock) (l); },
            [l] { return LUMARIS_NEXT (pthread_rwlock_rdlock) (l); });
    }

    int pthread_rwlock_timedrdlock (pthread_rwlock_t* l, const struct timespec* t)
    {
        return tryThenBlock (
            readLock, [l] { return LUMARIS_NEXT (pthread_rwlock_tryrdlock) (l); },
            [l, t] { return LUMARIS_NEXT (pthread_rwlock_timedrdlock) (l, t); });
    }

    int pthread_rwlock_clockrdlock (pthread_rwlock_t* l, clockid_t c, const struct timespec* t)
    {
        return tryThenBlock (
            readLock, [l] { return LUMARIS_NEXT (pthread_rwlock_tryrdlock) (l); },
            [l, c, t] { return LUMARIS_NEXT (pthread_rwlock_clockrdlock) (l, c, t); });
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* l)
    {
        return tryThenBlock (
            writeLock, [l] { return LUMARIS_NEXT (pthread_rwlock_trywrlock) (l); },
            [l] { return LUMARIS_NEXT (pthread_rwlock_wrlock) (l); });
    }

    int pthread_rwlock_timedwrlock (pthread_rwlock_t* l, const struct timespec* t)
    {
        return tryThenBlock (
            writeLock, [l] { return LUMARIS_NEXT (pthread_rwlock_trywrlock) (l); },
            [l, t] { return LUMARIS_NEXT (pthread_rwlock_timedwrlock) (l, t); });
    }

    int pthread_rwlock_clockwrlock (pthread_rwlock_t* l, clockid_t c, const struct timespec* t)
    {
        return tryThenBlock (
            writeLock, [l] { return LUMARIS_NEXT (pthread_rwlock_trywrlock) (l); },
            [l, c, t] { return LUMARIS_NEXT (pthread_rwlock_clockwrlock) (l, c, t); });
    }

    int pthread_rwlock_tryrdlock (pthread_rwlock_t* l)
    {
        const int result = LUMARIS_NEXT (pthread_rwlock_tryrdlock) (l);
        note (tryLock, false);
        return result;
    }

    int pthread_rwlock_trywrlock (pthread_rwlock_t* l)
    {
        const int result = LUMARIS_NEXT (pthread_rwlock_trywrlock) (l);
        note (tryLock, false);
        return result;
    }

    int pthread_spin_lock (pthread_spinlock_t* l)
    {
        return tryThenBlock (
            spinLock, [l] { return LUMARIS_NEXT (pthread_spin_trylock) (l); },
            [l] { return LUMARIS_NEXT (pthread_spin_lock) (l); });
    }

    // Condition waits have no try form and always block, so each one counts as a wait.
    int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
    {
        note (conditionWait, true);
        return LUMARIS_NEXT (pthread_cond_wait) (c, m);
    }

    int pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t)
    {
        note (conditionWait, true);
        return LUMARIS_NEXT (pthread_cond_timedwait) (c, m, t);
    }

    int pthread_cond_clockwait (pthread_cond_t* c, pthread_mutex_t* m, clockid_t clock,
                                const struct timespec* t)
    {
        note (conditionWait, true);
        return LUMARIS_NEXT (pthread_cond_clockwait) (c, m, clock, t);
    }

    int sem_wait (sem_t* s)
    {
        return tryThenBlock (
            semaphoreWait, [s] { return LUMARIS_NEXT (sem_trywait) (s); },
            [s] { return LUMARIS_NEXT (sem_wait) (s); });
    }

    int sem_timedwait (sem_t* s, const struct timespec* t)
    {
        return tryThenBlock (
            semaphoreWait, [s] { return LUMARIS_NEXT (sem_trywait) (s); },
            [s, t] { return LUMARIS_NEXT (sem_timedwait) (s, t); });
    }

    int sem_clockwait (sem_t* s, clockid_t c, const struct timespec* t)
    {
        return tryThenBlock (
            semaphoreWait, [s] { return LUMARIS_NEXT (sem_trywait) (s); },
            [s, c, t] { return LUMARIS_NEXT (sem_clockwait) (s, c, t); });
    }

    // A spin lock that does not get in at once yields between attempts: waiting all the same.
    int sched_yield()
    {
        note (yielding, true);
        return LUMARIS_NEXT (sched_yield)();
    }

    // Sleeps are always counted as waits, like yields.
    int nanosleep (const struct timespec* t, struct timespec* left)
    {
        note (sleeping, true);
        return LUMARIS_NEXT (nanosleep) (t, left);
    }

    int clock_nanosleep (clockid_t c, int flags, const struct timespec* t, struct timespec* left)
    {
        note (sleeping, true);
        return LUMARIS_NEXT (clock_nanosleep) (c, flags, t, left);
    }

    int usleep (useconds_t microseconds)
    {
        note (sleeping, true);
        return LUMARIS_NEXT (usleep) (microseconds);
    }
}
#endif

namespace testhost
{
bool LockWatch::isAvailable()
{
    return LUMARIS_WATCH_LOCKS != 0;
}

void LockWatch::watchLibrary (const char* fileNameFragment)
{
    // The first stack walk loads the unwinder: have that happen here, not on a watched thread.
    void* frames[4];
    backtrace (frames, 4);
    // Takes effect for the next noted call; a thread is watched only through its own
    // ScopedWatching flag.
    watchedLibrary = fileNameFragment;
}

// Frees every used entry, so the next run's paths start again at slot 0 with zero counts.
void LockWatch::reset()
{
    const int n = std::min (numEntries.load(), (int) std::size (entries));
    for (int i = 0; i < n; ++i)
    {
        entries[i].state = 0;
        entries[i].calls = 0;
        entries[i].waits = 0;
    }
    numEntries = 0;
    outsideLibrary = 0;
    dropped = 0;
    waitsRecorded = 0;
}

// Grows with each recorded wait on any path; watchSeesHeldLocks polls it to see a waiter block.
std::int64_t LockWatch::getWaitCount()
{
    return waitsRecorded.load();
}

std::int64_t LockWatch::getCallsOutsideLibrary()
{
    return outsideLibrary.load();
}

// Reads library files and allocates while naming frames, so it belongs after the watched threads
// have stopped.
std::vector<LockWatch::Site> LockWatch::collect()
{
    std::map<std::string, std::unique_ptr<LibrarySymbols>> libraries;
    std::vector<Site> sites;
    const int n = std::min (numEntries.load(), (int) std::size (entries));
    for (int i = 0; i < n; ++i)
    {
        const auto& e = entries[i];
        // An entry still being written is left out.
        if (e.state.load() != 2)
            continue;
        Site site;
        site.kind = kindNames[e.kind];
        // Yields and sleeps count as blocking too; only try-locks do not.
        site.blocking = e.kind != tryLock;
        juce::StringArray names;
        for (int f = 0; f < e.numFrames; ++f)
        {
            names.add (describeFrame (e.frames[f], libraries));
            // The caller is the first frame named after the function has been found. For frames
            // [juce::CriticalSection::enter, processAudio, process], the function is processAudio
            // and the caller is process.
            if (site.caller.isEmpty() && site.function.isNotEmpty())
                site.caller = names.getReference (f);
            if (site.function.isEmpty() && !isLockPrimitive (names.getReference (f)))
                site.function = names.getReference (f);
        }
        // If every frame is a lock primitive, the innermost frame names the site.
        if (site.function.isEmpty())
            site.function = names[0];
        site.path = names.joinIntoString (" < ");
        site.calls = e.calls.load();
        site.waits = e.waits.load();

        // Paths that differ deeper down but share kind, function and caller are merged into one
        // site.
        auto same = std::find_if (sites.begin(), sites.end(),
                                  [&] (const Site& s) {
                                      return s.kind == site.kind && s.function == site.function
                                             && s.caller == site.caller;
                                  });
        if (same == sites.end())
        {
            sites.push_back (site);
            continue;
        }
        // A merged site shows a path that waited, if any of its paths did.
        if (same->waits == 0 && site.waits > 0)
            same->path = site.path;
        same->calls += site.calls;
        same->waits += site.waits;
    }
    // Calls lost to a full table are reported as a site of their own, so that they still appear in
    // the report.
    if (dropped.load() > 0)
    {
        Site unrecorded;
        unrecorded.kind = "unrecorded";
        unrecorded.function = "more call paths than the watch keeps";
        unrecorded.calls = dropped.load();
        sites.push_back (unrecorded);
    }
    return sites;
}

// Keeps the previous flag, so a nested scope restores it when it ends instead of switching
// watching off.
LockWatch::ScopedWatching::ScopedWatching() : previous (watchingThisThread)
{
    watchingThisThread = true;
}

LockWatch::ScopedWatching::~ScopedWatching()
{
    watchingThisThread = previous;
}
} // namespace testhost
