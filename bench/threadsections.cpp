// The sections that measure the work shared among threads and helpers:
// the load on several threads, the sandboxed decoding, the reduction.

#include "sections.h"

void Bench::threads()
{
    const size_t cores = usableCores();
    std::vector<size_t> counts = {1, 2, 4, 8};
    if (cores > 8)
        counts.push_back(cores);
    say("== threads: the program's start to its window mapped (its first picture shown) "
        "with PHOTOVIEWER_THREADS = 1, 2, 4, 8 and %zu (all the cores it may use), the "
        "speed-up against 1 thread (goal: 0.8 x n up to 8 on the JPEG sets) and the peak "
        "memory against 1 thread (goal <= 1.05)\n",
        cores);
    Launcher launcher;
    if (!launcher.ok()) {
        say("no X display\n\n");
        return;
    }
    const char* sets[] = {"jpeg12-40", "jpeg24-20", "vga-2000", "mixed"};
    for (const char* set : sets) {
        if (!opt.wantsSet(set))
            continue;
        if (!wxFileExists(in(set) + "/photos.xml")) {
            say("%s: missing (bench/make-inputs)\n", set);
            continue;
        }
        std::vector<Figure> mapped(counts.size());
        std::vector<std::vector<double>> hwm(counts.size());
        Launch l;
        launcher.run(opt.program, in(set), l);   // warm-up: the files in the page cache
        for (int run = 0; run < opt.runs; ++run)
            for (size_t k = 0; k < counts.size(); ++k) {
                setenv("PHOTOVIEWER_THREADS", std::to_string(counts[k]).c_str(), 1);
                if (!launcher.run(opt.program, in(set), l))
                    continue;
                mapped[k].runs.push_back(l.mappedMs);
                hwm[k].push_back(double(l.hwmKb));
            }
        unsetenv("PHOTOVIEWER_THREADS");
        say("%s:\n", set);
        for (size_t k = 0; k < counts.size(); ++k)
            say("  %2zu threads: mapped %s  speed-up %s  (%.2f x n)  peak memory %.0f MB, "
                "%s x 1 thread's\n",
                counts[k], mapped[k].str().c_str(),
                ratio(mapped[0].med(), mapped[k].med()).c_str(),
                mapped[k].med() > 0 ? mapped[0].med() / mapped[k].med() / double(counts[k])
                                    : 0.0,
                hwm[k].empty() ? 0.0 : median(hwm[k]) * 1024 / 1e6,
                ratio(hwm[k].empty() ? 0 : median(hwm[k]), hwm[0].empty() ? 0 : median(hwm[0]))
                    .c_str());
    }
    for (const size_t n : {size_t{1}, cores})
        keyRepeat(n);
    say("\n");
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
            unsetenv("PHOTOVIEWER_DECODE");
            const bool okA = launcher.run(opt.program, in(set), a);
            setenv("PHOTOVIEWER_DECODE", "in-process", 1);
            const bool okB = launcher.run(opt.program, in(set), b);
            unsetenv("PHOTOVIEWER_DECODE");
            if (!okA || !okB)
                continue;
            helper.runs.push_back(a.mappedMs);
            own.runs.push_back(b.mappedMs);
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

void Bench::reduce()
{
    const size_t cores = usableCores();
    say("== reduce: 6000x4000 to 1198x798, the framework's Scale(HIGH) against reducedCopy on "
        "n threads (the same bytes), and the speed-up against Scale\n");
    for (const bool alpha : {false, true}) {
        wxImage picture(6000, 4000, false);
        unsigned char* rgb = picture.GetData();
        std::uint32_t x = 12345;
        for (size_t i = 0; i < size_t(6000) * 4000 * 3; ++i) {
            x = x * 1664525u + 1013904223u;
            rgb[i] = static_cast<unsigned char>(x >> 24);
        }
        if (alpha) {
            picture.SetAlpha();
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
                same = same && std::memcmp(got.GetData(), want.GetData(), size_t(1198) * 798 * 3) == 0 &&
                       (!alpha || std::memcmp(got.GetAlpha(), want.GetAlpha(), size_t(1198) * 798) == 0);
            }
            say("  %2zu thread%s: %s  speed-up %s%s\n", n, n == 1 ? " " : "s", f.str().c_str(),
                ratio(framework.med(), f.med()).c_str(), same ? "" : "  (NOT the same bytes)");
        }
    }
    say("\n");
}
