// The sections that measure the work shared among threads and helpers:
// the load on several threads, the sandboxed decoding, the reduction.

#include "sections.h"
#include "startoverlap.h"

#include <algorithm>
#include <new>

#include <sys/mman.h>

namespace {

// The picture files of the catalogue in `dir`, as absolute paths.
std::vector<wxString> filesOf(const wxString& dir)
{
    std::vector<wxString> files = picturesOf(dir + "/photos.xml");
    for (wxString& f : files) {
        // Relative names are resolved against the catalogue's directory, not the working
        // directory; one that cannot be resolved is kept as read.
        wxFileName name(f);
        if (name.MakeAbsolute(dir))
            f = name.GetFullPath();
    }
    return files;
}

// The floor of a start-up: every file decoded by the reader registered for
// it (its library, straight into the picture) on `workers` processes of
// this one taking the files in turn, each picture let go once made;
// milliseconds. Processes, as the viewer's helpers are: eight libheif and
// libde265 decodings side by side in one process take six times what eight
// processes do.
double decodedInProcesses(const std::vector<wxString>& files, size_t workers)
{
    // The counter has to lie in a shared mapping. After fork each child writes to its own copy of
    // ordinary memory, so each would count from 0 and decode the whole set by itself.
    void* shared = mmap(nullptr, sizeof(std::atomic<size_t>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        return 0;
    auto* next = new (shared) std::atomic<size_t>(0);
    // Emptied before the forks, or each child would inherit a copy of the text still waiting in
    // the buffer.
    std::fflush(stdout);
    const auto t0 = Clock::now();
    std::vector<pid_t> children;
    for (size_t w = 0; w < workers; ++w) {
        const pid_t pid = fork();
        if (pid == 0) {
            wxLogNull quiet;
            // fetch_add hands each index to one child, so a quick child takes more files and none
            // is decoded twice. With 3 files and 2 workers, 0, 1 and 2 are given out, and the
            // answers 3 and 4 end the two loops.
            for (size_t i; (i = next->fetch_add(1)) < files.size();) {
                wxImage picture;
                picture.LoadFile(files[i]);
            }
            // Leaves without running exit handlers and static destructors, which in a forked copy
            // could act on things the parent still uses, such as its X connection.
            _exit(0);
        }
        // A failed fork gives -1, which waitpid would take to mean any child, so it is kept out of
        // the list. The children that did start share out all the files between them.
        if (pid > 0)
            children.push_back(pid);
    }
    // Reaps the children one after another, so the time runs until the slowest has ended, whatever
    // the order they finish in.
    for (const pid_t pid : children)
        waitpid(pid, nullptr, 0);
    const double ms = msSince(t0);
    munmap(shared, sizeof(std::atomic<size_t>));
    return ms;
}

// The viewers people use, set beside this one: each started on the set's
// first file as a user opens a picture.
const char* const kOtherViewers[] = {"geeqie", "eog"};

}

// For each set, first learns where each viewer shows the first picture, then goes through the
// thread counts round by round, and last prints two lines for each count. The index k means the
// same count in counts, mapped, floor, painted and hwm, and index 0 is the base that speed-up and
// memory are compared with.
void Bench::threads()
{
    const size_t cores = usableCores();
    // All the cores the program may use among them, where they fall: 6
    // cores are measured between 4 threads and 8.
    std::vector<size_t> counts = {1, 2, 4, 8};
    // Inserting at upper_bound keeps the counts ascending, so 1 thread stays at index 0: 6 cores
    // give 1, 2, 4, 6, 8 and 12 cores give 1, 2, 4, 8, 12.
    if (std::find(counts.begin(), counts.end(), cores) == counts.end())
        counts.insert(std::upper_bound(counts.begin(), counts.end(), cores), cores);
    say("== threads: the program's start to its window mapped (its first picture shown) "
        "with PHOTOVIEWER_THREADS = 1, 2, 4, 8 and %zu (all the cores it may use), the "
        "speed-up against 1 thread (goal: 0.85 x n up to 8 on the JPEG sets), against the "
        "floor (every file decoded by its reader in as many processes of this one, no "
        "viewer) and the peak memory against 1 thread (goal <= 1.05)\n",
        cores);
    say("   on the screen: from each process's start to the set's first picture painted "
        "where it settles, this viewer (on every core, n decoding threads) and the viewers "
        "people use started on that file, each in an empty home and a session bus of its "
        "own, held to n cores (they choose their own threads), in turn in each round\n");
    Launcher launcher;
    if (!launcher.ok()) {
        say("no X display\n\n");
        return;
    }
    std::vector<std::string> viewers;
    for (const char* v : kOtherViewers) {
        if (onPath(v))
            viewers.emplace_back(v);
        else
            say("%s: not installed (scripts/deps bench), left out\n", v);
    }
    const char* sets[] = {"jpeg12-40", "jpeg24-20", "heic12-20", "avif12-20", "vga-2000", "mixed"};
    for (const char* set : sets) {
        if (!opt.wantsSet(set))
            continue;
        if (!wxFileExists(in(set) + "/photos.xml")) {
            say("%s: missing (bench/make-inputs)\n", set);
            continue;
        }
        std::vector<Figure> mapped(counts.size()), floor(counts.size()), painted(counts.size());
        std::vector<std::vector<double>> hwm(counts.size());
        const std::vector<wxString> files = filesOf(in(set));
        // The first file is needed below, for the aspect and as the picture the other viewers
        // open.
        if (files.empty())
            continue;
        say("%s (%zu files), load average %.1f at its start:\n", set, files.size(),
            loadAverage());

        // Where each viewer shows the first picture, learnt from a start
        // that is also the warm-up: the files in the page cache.
        double aspect = 0;
        {
            // A first file that cannot be read leaves the aspect at 0, without a message from the
            // image library.
            wxLogNull quiet;
            const wxImage first(files[0]);
            if (first.IsOk())
                aspect = double(first.GetWidth()) / first.GetHeight();
        }
        Command ours;
        ours.argv = {opt.program};
        ours.dir = std::string(in(set).utf8_str());
        // Comes before the rounds because the timed launches are given the place found here to
        // watch.
        const ShownPicture oursShown = launcher.settled(ours, aspect);
        struct Other
        {
            Command command;
            ShownPicture shown;
            std::vector<Figure> painted;
        };
        std::vector<Other> others;
        for (const std::string& v : viewers) {
            Other o;
            o.command.argv = {v, std::string(files[0].utf8_str())};
            o.command.dir = std::string(wxFileName(files[0]).GetPath().utf8_str());
            o.command.title = nullptr;
            // Declared inside the loop body, so each viewer gets its own session and that session
            // lives until the launch using its environment is over. The timed rounds below do the
            // same for each launch.
            FreshSession session;
            o.command.env = session.environment();
            o.shown = launcher.settled(o.command, aspect);
            if (!o.shown.found()) {
                say("  %s: its picture was not found on the screen, left out\n", v.c_str());
                continue;
            }
            o.painted.resize(counts.size());
            others.push_back(std::move(o));
        }
        // The string made by str() lives until the end of the whole call, so the pointer from
        // c_str() is still valid while say formats it.
        say("  the first picture on the screen at %s (this viewer)", oursShown.found()
                                                                        ? oursShown.str().c_str()
                                                                        : "nowhere found");
        for (size_t v = 0; v < others.size(); ++v)
            say(", %s (%s)", others[v].shown.str().c_str(), others[v].command.argv[0].c_str());
        say("\n");

        // The program, the floor and the other viewers in turn at each
        // count, so that the machine's drift falls on all of them.
        for (int run = 0; run < opt.runs; ++run)
            for (size_t k = 0; k < counts.size(); ++k) {
                floor[k].runs.push_back(decodedInProcesses(files, counts[k]));
                // The count reaches the program through the environment, and is removed again
                // before the other viewers are launched.
                setenv("PHOTOVIEWER_THREADS", std::to_string(counts[k]).c_str(), 1);
                Launch l;
                // When the picture's place is unknown, a null pointer is passed: the time to the
                // mapped window and the peak memory are still recorded, only the painted time is
                // missing. A launch that fails adds no value to any of the three.
                if (launcher.run(ours, l, oursShown.found() ? &oursShown : nullptr)) {
                    mapped[k].runs.push_back(l.mappedMs);
                    hwm[k].push_back(double(l.hwmKb));
                    if (oursShown.found())
                        painted[k].runs.push_back(l.paintedMs);
                }
                unsetenv("PHOTOVIEWER_THREADS");
                for (Other& o : others) {
                    FreshSession session;
                    o.command.env = session.environment();
                    o.command.cores = counts[k];
                    Launch lo;
                    if (launcher.run(o.command, lo, &o.shown))
                        o.painted[k].runs.push_back(lo.paintedMs);
                }
            }
        for (size_t k = 0; k < counts.size(); ++k) {
            // With medians of 8000 ms on 1 thread and 2500 ms on 4, the speed-up is 3.2, which is
            // 3.2 / 4 = 0.80 x n. The memory goes from units of 1024 bytes to millions of bytes:
            // 500000 becomes 512 MB. Empty figures are guarded so that no median of nothing is
            // taken.
            say("  %2zu threads: first picture %s  speed-up %s  (%.2f x n)  floor %s, "
                "%s x floor  peak memory %.0f MB, %s x 1 thread's\n",
                counts[k], mapped[k].str().c_str(),
                ratio(mapped[0].med(), mapped[k].med()).c_str(),
                mapped[k].med() > 0 ? mapped[0].med() / mapped[k].med() / double(counts[k])
                                    : 0.0,
                floor[k].str().c_str(), ratio(mapped[k].med(), floor[k].med()).c_str(),
                hwm[k].empty() ? 0.0 : median(hwm[k]) * 1024 / 1e6,
                ratio(hwm[k].empty() ? 0 : median(hwm[k]), hwm[0].empty() ? 0 : median(hwm[0]))
                    .c_str());
            say("      on the screen (%2zu core%s for the others): this viewer %s", counts[k],
                counts[k] == 1 ? " " : "s", painted[k].str().c_str());
            for (const Other& o : others)
                say("  %s %s, this viewer at %s x its", o.command.argv[0].c_str(),
                    o.painted[k].str().c_str(),
                    ratio(painted[k].med(), o.painted[k].med()).c_str());
            say("\n");
        }
        say("  load average %.1f at its end\n", loadAverage());
    }
    // Stands outside the loop over the sets, so it runs whichever sets were asked for; keyRepeat
    // goes to its own set.
    for (const size_t n : {size_t{1}, cores})
        keyRepeat(n);
    say("\n");
}

// Each run builds and destroys a whole frame through measureStartOverlap and adds one value to
// each figure, so the figures stay of equal length.
void Bench::overlap()
{
    say("== overlap: the frame built on jpeg12-40 at 8 threads, from the start of its "
        "construction: the image handlers registered, the catalogue read, the first "
        "picture's decoding begun, the content built, the load taken, the frame complete; "
        "and the decoding's time beside the building\n");
    if (!wxFileExists(in("jpeg12-40") + "/photos.xml")) {
        say("jpeg12-40: missing (bench/make-inputs)\n\n");
        return;
    }
    Figure handlers, read, begun, built, loaded, complete, overlapping;
    for (int run = 0; run < opt.runs + 1; ++run) {
        StartOverlap o;
        if (!measureStartOverlap(in("jpeg12-40"), 8, o))
            continue;
        // Destroy() on a top-level window only queues it for deletion until events are handled
        // again, so this stands between one frame and the next.
        settle();
        if (run == 0)
            continue;   // warm-up: the files in the page cache
        handlers.runs.push_back(o.handlersRegistered);
        read.runs.push_back(o.catalogueRead);
        begun.runs.push_back(o.decodingBegun);
        built.runs.push_back(o.contentBuilt);
        loaded.runs.push_back(o.loaded);
        complete.runs.push_back(o.built);
        // With decoding begun at 12 ms and the content built at 40 ms this adds 28 ms; had
        // decoding begun after the content was built it would add 0.
        overlapping.runs.push_back(o.overlap());
    }
    say("handlers registered %s, catalogue read %s, decoding begun %s, content built %s, "
        "load taken %s, frame complete %s; decoding beside the building %s\n\n",
        handlers.str().c_str(), read.str().c_str(), begun.str().c_str(), built.str().c_str(),
        loaded.str().c_str(), complete.str().c_str(), overlapping.str().c_str());
}

void Bench::sandbox()
{
    say("== sandbox: the program's start to its window mapped, 8 threads, pictures decoded in "
        "the sandboxed helpers / in its own process (PHOTOVIEWER_DECODE=in-process), and "
        "the median of each round's ratio (goal: <= 1.05 on 12 MP JPEG and HEIC, <= 1.10 on "
        "10 000 small pictures)\n");
    Launcher launcher;
    if (!launcher.ok()) {
        say("no X display\n\n");
        return;
    }
    // Stays set for both kinds of run and all the sets, so that the place of decoding is the one
    // setting that differs within a round.
    setenv("PHOTOVIEWER_THREADS", "8", 1);
    for (const char* set : {"jpeg12-40", "heic12-20", "small"}) {
        if (!opt.wantsSet(set))
            continue;
        if (!wxFileExists(in(set) + "/photos.xml")) {
            say("%s: missing (bench/make-inputs)\n", set);
            continue;
        }
        Figure helper, own;
        std::vector<double> ratios, hwmHelper, hwmOwn;
        Launch l;
        launcher.run(opt.program, in(set), l);   // warm-up: the files in the page cache
        for (int run = 0; run < opt.runs; ++run) {
            Launch a, b;
            // Also clears a value inherited from the caller's shell, which would otherwise turn
            // the helper run into a second in-process one.
            unsetenv("PHOTOVIEWER_DECODE");
            const bool okA = launcher.run(opt.program, in(set), a);
            setenv("PHOTOVIEWER_DECODE", "in-process", 1);
            const bool okB = launcher.run(opt.program, in(set), b);
            unsetenv("PHOTOVIEWER_DECODE");
            // A round counts only when both launches worked, so the two figures and the ratios
            // keep describing the same rounds.
            if (!okA || !okB)
                continue;
            helper.runs.push_back(a.mappedMs);
            own.runs.push_back(b.mappedMs);
            // The two launches of a round follow each other closely, so a slow spell of the
            // machine largely cancels out: 1050 / 1000 ms and 2100 / 2000 ms both give 1.05.
            ratios.push_back(a.mappedMs / b.mappedMs);
            hwmHelper.push_back(double(a.hwmKb));
            hwmOwn.push_back(double(b.hwmKb));
        }
        say("%s: helpers %s, own process %s, ratio %.3f (each round's; of the medians %s); "
            "the program's peak memory %.0f / %.0f MB\n",
            set, helper.str().c_str(), own.str().c_str(), ratios.empty() ? 0.0 : median(ratios),
            ratio(helper.med(), own.med()).c_str(),
            hwmHelper.empty() ? 0.0 : median(hwmHelper) * 1024 / 1e6,
            hwmOwn.empty() ? 0.0 : median(hwmOwn) * 1024 / 1e6);
    }
    unsetenv("PHOTOVIEWER_THREADS");
    say("\n");
}

// Times the framework's reduction first and keeps its result, then holds the result of reducedCopy
// at each thread count against it byte for byte, once without and once with an alpha channel.
void Bench::reduce()
{
    const size_t cores = usableCores();
    say("== reduce: 6000x4000 to 1198x798, the framework's Scale(HIGH) against reducedCopy on "
        "n threads (the same bytes), and the speed-up against Scale\n");
    for (const bool alpha : {false, true}) {
        // The false leaves the pixels uncleared, as the loop below writes all 72 000 000 bytes.
        wxImage picture(6000, 4000, false);
        unsigned char* rgb = picture.GetData();
        // A fixed seed gives the same noise on each run, so runs can be compared. The product
        // wraps modulo 2^32, which is well defined for an unsigned type, and the top byte is taken
        // because the low bits of such a generator repeat after short periods.
        std::uint32_t x = 12345;
        for (size_t i = 0; i < size_t(6000) * 4000 * 3; ++i) {
            x = x * 1664525u + 1013904223u;
            rgb[i] = static_cast<unsigned char>(x >> 24);
        }
        if (alpha) {
            picture.SetAlpha();
            // Alpha is a copy of the pixel's green byte: pixel 2 takes rgb[7].
            for (size_t i = 0; i < size_t(6000) * 4000; ++i)
                picture.GetAlpha()[i] = rgb[i * 3 + 1];
        }
        Figure framework;
        wxImage want;
        for (int run = 0; run < opt.runs; ++run) {
            const Clock::time_point t0 = Clock::now();
            want = picture.Scale(1198, 798, wxIMAGE_QUALITY_HIGH);
            framework.runs.push_back(msSince(t0));
        }
        say("%s: Scale %s\n", alpha ? "RGBA" : "RGB", framework.str().c_str());
        // Here only a core count above 8 is added, so 6 cores are not measured as a step of their
        // own.
        std::vector<size_t> counts = {1, 2, 4, 8};
        if (cores > 8)
            counts.push_back(cores);
        for (const size_t n : counts) {
            Figure f;
            bool same = true;
            for (int run = 0; run < opt.runs; ++run) {
                const Clock::time_point t0 = Clock::now();
                const wxImage got = reducedCopy(picture, 1198, 798, n);
                f.runs.push_back(msSince(t0));
                // Compared after the time is recorded, so the check costs the figure nothing. Once
                // one run differs, same stays false and the later comparisons are skipped. The
                // colour part is 1198 x 798 x 3 = 2 868 012 bytes.
                same = same && std::memcmp(got.GetData(), want.GetData(), size_t(1198) * 798 * 3) == 0 &&
                       (!alpha || std::memcmp(got.GetAlpha(), want.GetAlpha(), size_t(1198) * 798) == 0);
            }
            say("  %2zu thread%s: %s  speed-up %s%s\n", n, n == 1 ? " " : "s", f.str().c_str(),
                ratio(framework.med(), f.med()).c_str(), same ? "" : "  (NOT the same bytes)");
        }
    }
    say("\n");
}
